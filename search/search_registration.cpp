/*
 * Ties each form name to a function that builds its window. These functions hold ctx by reference,
 * so it must outlive them.
 */
#include "search/search_registration.h"

#include "gui/window_placement.h"
#include "search/find_all_window.h"
#include "search/print_window.h"
#include "search/search_window.h"

namespace tolvern {

void registerSearchWindows(AppContext& ctx) {
    ctx.registry.add(QStringLiteral("frmListSearch"), WindowRegistry::Kind::TopLevel,
                     [&ctx] { return new SearchWindow(ctx); });
    ctx.registry.add(QStringLiteral("Form11"), WindowRegistry::Kind::TopLevel,
                     [&ctx] { return new PrintWindow(ctx.platform, ctx.fs, ctx.folder); });
    ctx.registry.add(QStringLiteral("frmFindAll"), WindowRegistry::Kind::TopLevel, [&ctx] {
        auto* find = new FindAllWindow(ctx);
        // QPoint() is (0, 0), so the window is centred in a rectangle of the full screen size.
        centreIn(*find, QRect(QPoint(), ctx.platform.screenSize()));
        return find;
    });
}

}  // namespace tolvern
