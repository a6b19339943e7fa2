// valbench100 and valbench1000: one source, built with RepCount 100 and 1000.
#include "bench_main.h"
#include "frame.h"
#include "real_services.h"

#ifndef VALBENCH_REP_COUNT
#error "build with -DVALBENCH_REP_COUNT=100 or 1000"
#endif

int main() {
    valbench::platform::ExitProcess(static_cast<std::uint32_t>(
        valbench::RunFrame(valbench::BenchMain<valbench::RealServices, VALBENCH_REP_COUNT>)));
}
