// Services for driving the benchmark code in tests: a scripted time-stamp counter, and a log of
// every operating-system call instead of the calls themselves. The OS stand-ins leave a wrong
// control word behind, as a careless system call might, so tests see that it is reloaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "platform/services.h"
#include "runtime/x87.h"

namespace valbench {

struct Scripted {
    // A control word with another rounding mode and precision than the standing one.
    static constexpr std::uint16_t kSpoiltControlWord = 0x0E7F;

    static inline std::vector<CycleCount> plainReadings;
    static inline std::vector<CycleCount> serialisedReadings;
    static inline std::size_t nextPlain = 0;
    static inline std::size_t nextSerialised = 0;
    static inline bool logReadings = false;
    static inline std::vector<std::string> events;
    static inline std::string boxText, boxCaption;
    static inline std::uint32_t boxStyle = 0;
    static inline std::int32_t boxResult = platform::kIdOk;
    static inline std::int32_t routineError = -1; // BenchMain's error state when it returned

    static void Reset() {
        plainReadings.clear();
        serialisedReadings.clear();
        nextPlain = nextSerialised = 0;
        logReadings = false;
        events.clear();
        boxText.clear();
        boxCaption.clear();
        boxStyle = 0;
        boxResult = platform::kIdOk;
        routineError = -1;
    }

    // Appends `trials` trials of `duration` ticks each to the serialised script: start, end.
    static void AddTrials(std::int32_t trials, CycleCount duration) {
        for (std::int32_t i = 0; i < trials; ++i) {
            const CycleCount start = 1000000 + static_cast<CycleCount>(serialisedReadings.size());
            serialisedReadings.push_back(start);
            serialisedReadings.push_back(start + duration);
        }
    }

    static CycleCount ReadTimeStampCounter() {
        if (logReadings) events.push_back("read");
        return plainReadings.at(nextPlain++);
    }
    static CycleCount ReadSerialisedTimeStampCounter() {
        if (logReadings) events.push_back("serialised read");
        return serialisedReadings.at(nextSerialised++);
    }
    static platform::ProcessHandle GetCurrentProcess() {
        x87::LoadControlWord(kSpoiltControlWord);
        return reinterpret_cast<platform::ProcessHandle>(std::intptr_t{-1});
    }
    static void SetPriorityClass(platform::ProcessHandle, std::uint32_t priorityClass) {
        x87::LoadControlWord(kSpoiltControlWord);
        events.push_back("priority " + std::to_string(priorityClass));
    }
    static void Sleep(std::uint32_t milliseconds) {
        x87::LoadControlWord(kSpoiltControlWord);
        events.push_back("sleep " + std::to_string(milliseconds));
    }
    static void EndOfRoutine(std::int32_t errorState) { routineError = errorState; }
    static std::int32_t MessageBoxA(const char* text, const char* caption, std::uint32_t style) {
        x87::LoadControlWord(kSpoiltControlWord);
        events.push_back("box");
        boxText = text;
        boxCaption = caption;
        boxStyle = style;
        return boxResult;
    }
};

} // namespace valbench
