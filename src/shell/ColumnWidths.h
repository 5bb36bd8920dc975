#pragma once
// The list layouts' column widths were set for the design font; they follow
// the font in use, and a column always has room for its caption.
#include <QString>

class QFontMetricsF;

namespace shell {

// The design width scaled by the average character width of the cells' font
// against the design font's, and never narrower than the caption in the
// header's font. A width below 1 (hidden, kept) is returned as it is.
int FittedColumnWidth(int designWidth, const QString& caption, const QFontMetricsF& cells,
                      const QFontMetricsF& header);

// Room for a caption or a cell's text, margins included.
int TextRoom(const QString& text, const QFontMetricsF& font);

// The longest ordinary values of the kinds of cell and field whose design
// width cuts them in some fonts: a column or field has room for its kind's.
inline constexpr char16_t kLongestPhone[] = u"0755-88889999";
inline constexpr char16_t kLongestMobile[] = u"+8613910047514";
inline constexpr char16_t kLongestDialledDigits[] = u"075588889999";
inline constexpr char16_t kLongestDateTime[] = u"2026-11-20 23:59:59";
inline constexpr char16_t kLongestRecordingFile[] = u"20261120/rec0001.spx";

}  // namespace shell
