// The calculator on arbitrary key sequences, in a point and a comma locale.
#include "fuzz/support/memory_file_system.h"
#include "tests/support/scripted_platform.h"
#include "tools/calculator_engine.h"

namespace tolvern {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const QLocale point = QLocale::c();
    static const QLocale comma(QLocale::German, QLocale::Germany);
    test::ScriptedPlatform platform;
    const QLocale& locale = data[0] & 1 ? comma : point;
    CalculatorEngine calc(platform, locale);
    static const QString operators[] = {calc::kDivide,   calc::kAdd,    calc::kMultiply,
                                        calc::kSubtract, calc::kEquals, QStringLiteral("?")};
    for (size_t i = 1; i < size; ++i) {
        const uint8_t key = data[i] % 20;
        if (key < 10)
            calc.digit(key);
        else if (key == 10)
            calc.decimalPoint();
        else if (key == 11)
            calc.percent();
        else if (key < 18)
            calc.operatorKey(operators[key - 12]);
        else if (key == 18)
            calc.cancelEntry();
        else
            calc.cancel();
        // The readout always shows text (as long as the digits typed: the
        // keys set no limit).
        FUZZ_CHECK(!calc.display().isEmpty());
    }
    return 0;
}

}  // namespace tolvern
