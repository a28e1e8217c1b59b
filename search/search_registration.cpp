#include "search/search_registration.h"

#include "search/print_window.h"
#include "search/search_window.h"

namespace tolvern {

void registerSearchWindows(AppContext& ctx) {
    ctx.registry.add(QStringLiteral("frmListSearch"), WindowRegistry::Kind::TopLevel,
                     [&ctx] { return new SearchWindow(ctx); });
    ctx.registry.add(QStringLiteral("Form11"), WindowRegistry::Kind::TopLevel,
                     [&ctx] { return new PrintWindow(ctx.platform, ctx.fs, ctx.folder); });
}

}  // namespace tolvern
