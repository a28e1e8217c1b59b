#pragma once
// The one fixed-length record type of every data file: 114 text members,
// 13,860 bytes, one byte per character in Windows-1252.

#include <QString>
#include <array>
#include <cstddef>
#include <ostream>
#include <string_view>

namespace tolvern {

struct MemberInfo {
    std::string_view name;
    int width;
    int offset;
};

namespace detail {
struct MemberSpec {
    std::string_view name;
    int width;
};

// Members in file order. Offsets are derived from the widths.
inline constexpr MemberSpec kMemberSpecs[] = {
    // Parts Inventory
    {"Partnum", 50},
    {"Description", 50},
    {"Dealer", 50},
    {"Supply", 50},
    {"Notes", 1000},
    {"Contact", 50},
    {"txtbin", 50},
    {"te", 50},
    {"te2", 50},
    {"qty", 50},
    {"dat", 50},
    {"manum", 50},
    {"mnum", 50},
    {"locate", 1000},
    {"Od", 10},
    // Purchase Orders
    {"Text1", 50},
    {"Text2", 50},
    {"Text3", 50},
    {"Text4", 50},
    {"Text5", 50},
    {"Text6", 50},
    {"Text7", 50},
    {"Text8", 50},
    {"Text9", 50},
    {"Text10", 50},
    {"Text11", 50},
    {"Text12", 50},
    {"Text13", 50},
    {"Text14", 50},
    {"Text15", 50},
    {"Text16", 50},
    {"Text17", 50},
    {"Text18", 50},
    {"Text19", 50},
    {"Text20", 100},
    {"Text21", 100},
    {"Text22", 100},
    {"Text23", 100},
    {"Text24", 100},
    {"Text25", 100},
    {"Text26", 100},
    {"Text27", 100},
    {"Text28", 50},
    {"Text29", 50},
    {"Text30", 50},
    {"Text31", 50},
    {"Text32", 50},
    {"Text33", 50},
    {"Text34", 50},
    {"Text35", 50},
    {"Text36", 50},
    {"Text37", 50},
    {"Text38", 50},
    {"Text39", 50},
    {"Text40", 50},
    {"Text41", 50},
    {"Text42", 50},
    {"Text43", 50},
    {"Text44", 100},
    {"Text45", 50},
    {"Text46", 100},
    {"Text47", 50},
    {"Text48", 50},
    {"Text49", 50},
    {"Text50", 100},
    {"Text51", 50},
    {"Text52", 50},
    {"Text53", 50},
    {"Text54", 100},
    {"Text55", 50},
    {"Text56", 50},
    {"Text57", 50},
    {"Text58", 100},
    {"Text59", 50},
    {"Text60", 50},
    {"Text61", 500},
    {"Text62", 100},
    {"Text63", 50},
    {"Text64", 50},
    {"Text65", 100},
    // Address Book
    {"Tet1", 50},
    {"Tet2", 50},
    {"Tet3", 50},
    {"Tet4", 50},
    {"Tet5", 50},
    {"Tet6", 50},
    {"Tet7", 50},
    {"Tet8", 50},
    {"Tet9", 50},
    {"Tet10", 50},
    {"Tet11", 50},
    {"Tet12", 50},
    // Scratch Pad
    {"rich1", 3000},
    {"rich2", 50},
    // Work Orders
    {"order1", 50},
    {"order2", 50},
    {"order3", 50},
    {"order4", 50},
    {"order5", 50},
    {"order6", 500},
    {"order7", 500},
    {"order8", 50},
    {"order9", 50},
    // Machine Records
    {"rec1", 40},
    {"rec2", 40},
    {"rec3", 40},
    {"rec4", 40},
    {"rec5", 40},
    {"rec6", 40},
    {"rec7", 40},
    {"rec8", 500},
    {"rec9", 500},
    {"rec10", 500},
    {"rec11", 20},
};

inline constexpr std::size_t kMemberCount = std::size(kMemberSpecs);

constexpr std::array<MemberInfo, kMemberCount> makeMembers() {
    std::array<MemberInfo, kMemberCount> out{};
    int offset = 0;
    for (std::size_t i = 0; i < kMemberCount; ++i) {
        out[i] = {kMemberSpecs[i].name, kMemberSpecs[i].width, offset};
        offset += kMemberSpecs[i].width;
    }
    return out;
}
}  // namespace detail

inline constexpr int kRecordLen = 13860;
inline constexpr std::array<MemberInfo, detail::kMemberCount> kMembers = detail::makeMembers();

constexpr int memberIndex(std::string_view name) {
    for (std::size_t i = 0; i < kMembers.size(); ++i)
        if (kMembers[i].name == name) return static_cast<int>(i);
    return -1;
}

static_assert(kMembers.size() == 114);
static_assert(kMembers.back().offset + kMembers.back().width == kRecordLen);
static_assert(kMembers[memberIndex("Partnum")].offset == 0);
static_assert(kMembers[memberIndex("Text1")].offset == 2610);
static_assert(kMembers[memberIndex("Tet1")].offset == 7060);
static_assert(kMembers[memberIndex("rich1")].offset == 7660);
static_assert(kMembers[memberIndex("order1")].offset == 10710);
static_assert(kMembers[memberIndex("rec1")].offset == 12060);

// clang 14 mis-handles the temporaries around an immediate (consteval) call
// inside an initializer list (AddressSanitizer sees a use after scope), so
// there the name is checked when the definition is built instead; the g++
// build still refuses a misspelt name.
#if defined(__clang__) && __clang_major__ < 15
#define TOLVERN_MEMBER_NAME_CHECK constexpr
#else
#define TOLVERN_MEMBER_NAME_CHECK consteval
#endif

// A member's name as a book definition gives it, checked against the table
// when the program is built: a definition that names no member fails to
// compile. Empty means none (a focus target left out).
class MemberName {
  public:
    constexpr MemberName() = default;
    TOLVERN_MEMBER_NAME_CHECK MemberName(const char* name) : name_(name) {
        if (!name_.empty() && memberIndex(name_) < 0) throw "not a member of the record";
    }
    constexpr operator std::string_view() const { return name_; }
    constexpr bool empty() const { return name_.empty(); }
    constexpr const char* data() const { return name_.data(); }
    constexpr std::size_t size() const { return name_.size(); }
    friend constexpr bool operator==(MemberName a, std::string_view b) { return a.name_ == b; }
    friend std::ostream& operator<<(std::ostream& os, MemberName m) { return os << m.name_; }

  private:
    std::string_view name_;
};

// Looks a member up by name. Throws std::out_of_range for an unknown name
// (a programming error: every name comes from a book's own table).
const MemberInfo& member(std::string_view name);

class BookRecord {
  public:
    // A record that was never stored into: all zero bytes.
    BookRecord() { bytes_.fill(0); }

    // The stored characters up to the first zero byte, decoded from Windows-1252.
    QString text(std::string_view name) const;
    QString text(const MemberInfo& m) const;
    // Left-justified: padded with spaces or cut to the member's width.
    void store(std::string_view name, const QString& text);
    void store(const MemberInfo& m, const QString& text);
    // The member filled with spaces.
    void blank(std::string_view name);

    char* data() { return bytes_.data(); }
    const char* data() const { return bytes_.data(); }
    static constexpr int size() { return kRecordLen; }
    bool operator==(const BookRecord&) const = default;

  private:
    std::array<char, kRecordLen> bytes_;
};

}  // namespace tolvern
