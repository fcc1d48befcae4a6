/*
 * Maps symbol names to glyphs of the icon font through one constant table and draws them as text.
 * The lookups by name all go through find, which returns null for an unknown name; glyph turns
 * that into an empty string, and draw then leaves the painter untouched. The table has to stay
 * sorted, since find relies on its order.
 */
#include "theme/Symbols.h"

#include "theme/Fonts.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <array>

namespace vt {

namespace {
Q_LOGGING_CATEGORY(lcSymbols, "vt.symbols")

// Sorted by symbol name (looked up by binary search).
constexpr std::array<Symbols::Entry, 53> entries{{
        {"arrow.clockwise", "refresh", 0xE5D5},
        {"arrow.down.circle", "download_for_offline", 0xF000},
        {"arrow.down.circle.fill", "arrow_circle_down", 0xF181},
        {"arrow.up.circle.fill", "arrow_circle_up", 0xF182},
        {"arrow.up.right", "north_east", 0xF1E1},
        {"arrow.up.right.square", "open_in_new", 0xE89E},
        {"arrow.uturn.backward", "undo", 0xE166},
        {"bolt.horizontal", "bolt", 0xEA0B},
        {"bubble.left.and.bubble.right", "forum", 0xE0BF},
        {"chart.bar.xaxis", "bar_chart", 0xE26B},
        {"checklist", "checklist", 0xE6B1},
        {"checkmark", "check", 0xE5CA},
        {"checkmark.circle", "check_circle_outline", 0xE92D},
        {"checkmark.circle.fill", "check_circle", 0xE86C},
        {"checkmark.seal", "verified", 0xEF76},
        {"checkmark.square.fill", "check_box", 0xE834},
        {"chevron.left.forwardslash.chevron.right", "code", 0xE86F},
        {"chevron.right", "chevron_right", 0xE5CC},
        {"circle", "radio_button_unchecked", 0xE836},
        {"clock", "schedule", 0xE8B5},
        {"cursorarrow.rays", "ads_click", 0xE762},
        {"doc.on.doc.fill", "content_copy", 0xE14D},
        {"doc.zipper", "folder_zip", 0xEB2C},
        {"exclamationmark.triangle", "warning_amber", 0xF083},
        {"exclamationmark.triangle.fill", "warning", 0xE002},
        {"gearshape", "settings", 0xE8B8},
        {"giftcard", "card_giftcard", 0xE8F6},
        {"giftcard.fill", "redeem", 0xE8B1},
        {"hourglass", "hourglass_empty", 0xE88B},
        {"info.circle", "info_outline", 0xE88F},
        {"line.3.horizontal.decrease", "filter_list", 0xE152},
        {"lock", "lock", 0xE897},
        {"magnifyingglass", "search", 0xE8B6},
        {"pause.circle", "pause_circle_outline", 0xE036},
        {"person.2", "people", 0xE7FB},
        {"person.crop.circle.fill", "account_circle", 0xE853},
        {"plus.circle", "add_circle_outline", 0xE148},
        {"puzzlepiece.extension", "extension", 0xE87B},
        {"questionmark.circle", "help_outline", 0xE8FD},
        {"sidebar.left", "view_sidebar", 0xF114, true},  // its narrow pane belongs on the left
        {"sparkles", "auto_awesome", 0xE65F},
        {"square", "check_box_outline_blank", 0xE835},
        {"square.and.arrow.up.on.square", "ios_share", 0xE6B8},
        {"square.stack.3d.up", "layers", 0xE53B},
        {"square.stack.3d.up.slash", "layers_clear", 0xE53C},
        {"terminal", "terminal", 0xEB8E},
        {"text.bubble", "chat_bubble_outline", 0xE0CB},
        {"tray", "inbox", 0xE156},
        {"tray.and.arrow.up", "outbox", 0xEF5F},
        {"tray.full", "all_inbox", 0xE97F},
        {"waveform.path", "graphic_eq", 0xE1B8},
        {"xmark", "close", 0xE5CD},
        {"xmark.octagon", "dangerous", 0xE99A},
}};

// The order is by bytes, where a name sorts before any longer name that begins with it:
// "checkmark", then "checkmark.circle", then "checkmark.circle.fill". An entry out of order can
// make itself or others impossible to find. The pointer returned leads into the constant table, so
// it stays valid and is not owned by the caller.
const Symbols::Entry* find(const QString& symbol) {
    const QByteArray key = symbol.toUtf8();
    // Only a view into key, which therefore has to live until the search is over.
    const std::string_view wanted(key.constData(), static_cast<std::size_t>(key.size()));
    const auto it = std::lower_bound(entries.begin(), entries.end(), wanted,
                                     [](const Symbols::Entry& e, std::string_view k) { return e.symbol < k; });
    // lower_bound gives the first entry not less than the name, which need not be a match:
    // "arrow.down" lands on "arrow.down.circle" and is refused by the comparison.
    return it != entries.end() && it->symbol == wanted ? &*it : nullptr;
}
} // namespace

std::span<const Symbols::Entry> Symbols::table() {
    return entries;
}

bool Symbols::contains(const QString& symbol) {
    return find(symbol) != nullptr;
}

// False for an unknown name as well.
bool Symbols::isMirrored(const QString& symbol) {
    const Entry* e = find(symbol);
    return e && e->mirrored;
}

QString Symbols::glyph(const QString& symbol) {
    if (const Entry* e = find(symbol)) {
        const char32_t cp = e->codePoint;
        return QString::fromUcs4(&cp, 1);
    }
    // Shared by all calls and kept for the life of the program, because glyph runs on every paint
    // and would otherwise repeat the warning each time. An empty name returns empty text without a
    // warning.
    static QSet<QString> reported;
    if (!symbol.isEmpty() && !reported.contains(symbol)) {
        reported.insert(symbol);
        qCWarning(lcSymbols) << "no icon for symbol" << symbol;
    }
    return {};
}

void Symbols::draw(QPainter& painter, const QRectF& rect, const QString& symbol, qreal px, const QColor& color,
                   Qt::Alignment alignment) {
    const QString text = glyph(symbol);
    if (text.isEmpty())
        return;
    painter.save();
    // The three steps together send x to 2 * centre - x, a reflection about the middle of rect. In
    // a rect from 0 to 16 the centre is 8, and a point at 3 lands at 13. Without the two shifts
    // the glyph would flip about the painter's origin and leave rect.
    if (isMirrored(symbol)) {
        const qreal centre = rect.center().x();
        painter.translate(centre, 0);
        painter.scale(-1, 1);
        painter.translate(-centre, 0);
    }
    painter.setFont(Fonts::icons(px));
    painter.setPen(color);
    painter.drawText(rect, static_cast<int>(alignment), text);
    // Gives the caller back its font, pen and transform; the early return above comes before save,
    // so the two stay paired.
    painter.restore();
}

} // namespace vt
