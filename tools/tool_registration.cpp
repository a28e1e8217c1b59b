/*
 * Gives the registry a name, a kind and a factory for each tool window. A factory builds its
 * window without a parent and returns it.
 */
#include "tools/tool_registration.h"

#include "gui/window_placement.h"
#include "tools/about_window.h"
#include "tools/calculator_window.h"
#include "tools/ohms_law_chart.h"
#include "tools/tap_drill_chart.h"

namespace tolvern {

void registerToolWindows(AppContext& ctx) {
    using Kind = WindowRegistry::Kind;
    // The factories capture the platform itself, not ctx, so it must live as long as they can be
    // called.
    Platform& platform = ctx.platform;
    ctx.registry.add(QStringLiteral("Calculator"), Kind::TopLevel, [&platform] {
        auto* calc = new CalculatorWindow(platform);
        centreIn(*calc, QRect(QPoint(), platform.screenSize()));
        return calc;
    });
    ctx.registry.add(QStringLiteral("Form8"), Kind::TopLevel, [&platform] {
        auto* chart = new OhmsLawChartWindow;
        centreIn(*chart, QRect(QPoint(), platform.screenSize()));
        return chart;
    });
    // Not centred here, as it opens as a child.
    ctx.registry.add(QStringLiteral("Form9"), Kind::Child, [] { return new TapDrillChartWindow; });
    ctx.registry.add(QStringLiteral("Form15"), Kind::TopLevel, [&platform] {
        auto* about = new AboutWindow;
        about->load(platform);
        return about;
    });
}

}  // namespace tolvern
