// The locale number rules on arbitrary text: reading numbers, the general
// numeric form written back, the whole numbers of the reorder rule, and the
// row totals of a purchase order.
#include <cmath>

#include "books/purchase_orders_book.h"
#include "engine/text_rules.h"
#include "fuzz/support/memory_file_system.h"
#include "store/cp1252.h"

namespace tolvern {
namespace {

const std::vector<QLocale>& locales() {
    static const std::vector<QLocale> all = {
        QLocale::c(),
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::Arabic, QLocale::Egypt),
        QLocale(QLocale::Hindi, QLocale::India),
    };
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // Typed text: as UTF-8 or as the code page's characters.
    const QString text = data[0] & 1 ? QString::fromUtf8(bytes) : cp1252::decode(bytes);
    const QLocale& locale = locales()[data[0] / 2 % locales().size()];

    if (const auto v = parseLocaleNumber(locale, text)) {
        FUZZ_CHECK(std::isfinite(*v));
        const QString written = generalNumber(locale, *v);
        const auto back = parseLocaleNumber(locale, written);
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK(*back == *v || std::fabs(*back - *v) <= 1e-14 * std::fabs(*v));
        FUZZ_CHECK(!written.contains(locale.groupSeparator()) ||
                   locale.groupSeparator().isEmpty() ||
                   locale.groupSeparator() == locale.decimalPoint());
    }
    if (const auto whole = toWholeNumber16(locale, text)) {
        FUZZ_CHECK(*whole >= -32768 && *whole <= 32767);
    }
    const qsizetype half = text.size() / 2;
    if (const auto total = rowTotal(locale, text.left(half), text.mid(half))) {
        FUZZ_CHECK(parseLocaleNumber(locale, *total).has_value());
    }
    return 0;
}

}  // namespace tolvern
