#include "reports/chart_loader.h"

#include <dlfcn.h>
#include <errno.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

// The module's bytes, put here by the assembler from the module the build made.
extern "C" {
__attribute__((visibility("hidden"))) extern const unsigned char tolvern_charts_module[];
__attribute__((visibility("hidden"))) extern const unsigned char tolvern_charts_module_end[];
}
asm(".section .rodata.tolvern_charts_module,\"a\",@progbits\n"
    ".balign 64\n"
    ".hidden tolvern_charts_module\n"
    ".hidden tolvern_charts_module_end\n"
    "tolvern_charts_module:\n"
    ".incbin \"" TOLVERN_CHARTS_MODULE_FILE "\"\n"
    "tolvern_charts_module_end:\n"
    ".previous\n");

namespace tolvern {
namespace {

QString systemProblem(const char* step) {
    return QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

ChartModule loadChartModule(std::span<const unsigned char> bytes) {
    // An anonymous file in memory: nothing on disk to clean up or to swap
    // for another module, and no folder that must allow running programs.
    const int fd = ::memfd_create("tolvern-charts", MFD_CLOEXEC);
    if (fd < 0) return {nullptr, systemProblem("memfd_create")};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const ChartModule failed{nullptr, systemProblem("write")};
            ::close(fd);
            return failed;
        }
        done += std::size_t(n);
    }
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    void* handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    ::close(fd);  // the loaded module keeps its own mapping
    if (!handle) return {nullptr, QString::fromLocal8Bit(::dlerror())};
    // Never closed: its code stays in use as long as any chart is shown.
    auto make = reinterpret_cast<MakeChartView>(::dlsym(handle, kMakeChartViewSymbol));
    if (!make) return {nullptr, QString::fromLocal8Bit(::dlerror())};
    return {make, {}};
}

ChartView* makeChartView(QWidget* parent, QString* why) {
    static const ChartModule module = loadChartModule(
        {tolvern_charts_module, std::size_t(tolvern_charts_module_end - tolvern_charts_module)});
    if (!module.make) {
        if (why) *why = module.problem;
        return nullptr;
    }
    return module.make(parent);
}

}  // namespace tolvern
