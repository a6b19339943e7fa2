// valbench-lab: how fast are our conversions compared to what a user would pick instead.
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "bench/real_services.h"
#include "goals.h"
#include "report.h"
#include "runtime/x87.h"

namespace {

std::string Today() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::gmtime(&now));
    return text;
}

bool ReadCorpusFile(const std::string& path, std::vector<Input>& inputs) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        inputs.push_back(ClassifyText(line));
    }
    return true;
}

bool WriteFile(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv) {
    x87::LoadStandingControlWord();

    CLI::App app{"valbench-lab: ticks per call of valbench's conversions and of their peers,\n"
                 "measured with the programs' careful measurement (serialised readings, high\n"
                 "priority, the minimum of 100 trials less an empty measurement), repeated K\n"
                 "times for the median and its spread. Every subject's results are checked\n"
                 "before it is timed; a wrong one is reported and not timed.",
                 "valbench-lab"};
    std::string text = "27959", corpus, baseline = "VAL", json, svg;
    std::vector<std::string> names;
    int repeats = 11;
    bool csv = false, goals = false;
    app.add_option("--text", text, "one text to read (default 27959)");
    app.add_option("--corpus", corpus, "ints, decimals, radix, or a file with one text a line");
    app.add_option("--subjects", names, "subjects to time (default all)")->delimiter(',');
    app.add_option("--baseline", baseline, "subject the ratios are taken to (default VAL)");
    app.add_option("--repeat", repeats, "measurements per subject (default 11)")
        ->check(CLI::Range(1, 1000));
    app.add_option("--json", json, "write the results as JSON to this file");
    app.add_option("--svg", svg, "write a bar chart to this file");
    app.add_flag("--csv", csv, "print CSV instead of the table");
    app.add_flag("--goals", goals, "measure the speed goals and print one line each");
    app.add_flag_callback(
        "--list",
        [] {
            for (const Subject& s : AllSubjects()) std::cout << s.name << "\n";
            std::exit(0);
        },
        "list the subjects");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "valbench-lab: " << e.what() << "\n";
        return 2;
    }

    const CpuInfo cpu = ReadCpuInfo();
    if (goals) {
        for (const GoalResult& g : RunGoals<RealServices>(repeats, cpu))
            std::cout << GoalLine(g) << "\n";
        return 0;
    }

    std::vector<const Subject*> subjects;
    if (names.empty()) {
        for (const Subject& s : AllSubjects()) subjects.push_back(&s);
    }
    for (const std::string& name : names) {
        const Subject* s = FindSubject(name);
        if (s == nullptr) {
            std::cerr << "valbench-lab: unknown subject " << name << " (see --list)\n";
            return 2;
        }
        subjects.push_back(s);
    }

    std::vector<Input> inputs;
    std::vector<long double> numbers;
    std::string label;
    if (corpus.empty()) {
        inputs = RepeatedText(text);
        label = "\"" + text + "\"";
        if (inputs.front().kind == InputKind::kInteger) {
            numbers.assign(kSingleTextCalls, inputs.front().value);
        } else {
            numbers = WholeNumbers();
        }
    } else if (auto builtIn = CorpusByName(corpus)) {
        inputs = *builtIn;
        numbers = WholeNumbers();
        label = corpus + " corpus";
    } else {
        if (!ReadCorpusFile(corpus, inputs)) {
            std::cerr << "valbench-lab: cannot read " << corpus << "\n";
            return 2;
        }
        numbers = WholeNumbers();
        label = corpus;
    }

    const LabResult result =
        RunLab<RealServices>(label, inputs, numbers, subjects, baseline, repeats, cpu);
    if (csv) {
        PrintCsv(std::cout, result);
    } else {
        PrintTable(std::cout, result);
    }
    if (!json.empty() && !WriteFile(json, ToJson(result, Today()))) {
        std::cerr << "valbench-lab: cannot write " << json << "\n";
        return 2;
    }
    if (!svg.empty() && !WriteFile(svg, ToSvg(result, Today()))) {
        std::cerr << "valbench-lab: cannot write " << svg << "\n";
        return 2;
    }
    return result.failures.empty() ? 0 : 1;
}
