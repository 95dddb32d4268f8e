/*
 * Turns a parsed update index into what the update dialog shows, and writes the user's choices
 * back into it. UpdateComponentRows walks the component sections in order. Each described section
 * gets its own row, and every undescribed one folds into a single shared row; the sizes of each
 * section's file lines are summed onto whichever row it landed on. UpdateChangesHtml keeps the
 * change-history parts newer than a build. ApplyUpdateChoices matches checked sections by pointer,
 * so its list must hold sections of the same index object.
 */
#include "net/unitUpdateSummary.h"

#include "net/unitUpdateIndex.h"
#include "platform/platformCodePage.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kCaptionLimit = 255;

// The language-specific key, such as "Description_de", wins; when it is missing or its value is
// empty, the plain key is used.
QByteArray localized(const TStringList& section, const QByteArray& key, const QString& language)
{
    const QByteArray own = GetOption(section, key + '_' + language.toUtf8());
    return own.isEmpty() ? GetOption(section, key) : own;
}

} // namespace

QString IndexText(const QByteArray& bytes)
{
    // The decoder is stateless and converts the whole buffer in one call, so one invalid UTF-8
    // sequence anywhere sends the entire text to the ANSI code page, not just the bad part.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return CodePage::wideFromAnsi(bytes);
}

QList<TUpdateComponentRow> UpdateComponentRows(TMultiOptions& index, const QString& language, bool updateOptional,
                                               const QString& generalCaption)
{
    QList<TUpdateComponentRow> rows;
    // Index of the shared row; -1 until the first undescribed section creates it, after which
    // every undescribed section adds its files to that one row, which is never checkable.
    int general = -1;
    for (int i = 0; i < index.Count(); ++i) {
        TOptionsList* section = index.Section(i);
        if (!section || !IsComponentSection(*section)) continue;
        const QByteArray caption = localized(*section, "Description", language);
        int row = 0;
        if (!caption.isEmpty()) {
            TUpdateComponentRow component;
            component.Section = section;
            component.Caption = IndexText(caption).left(kCaptionLimit);
            component.Checkable = IsOptional(*section);
            // An optional component starts checked only when optional updates are wanted; a
            // required one is neither checkable nor checked.
            component.Checked = component.Checkable && updateOptional;
            rows.append(component);
            row = int(rows.size()) - 1;
        } else {
            if (general < 0) {
                TUpdateComponentRow shared;
                shared.Section = section;
                shared.Caption = generalCaption;
                rows.append(shared);
                general = int(rows.size()) - 1;
            }
            row = general;
        }
        const bool packed = IsPacked(*section);
        for (int line = 0; line < section->Count(); ++line) {
            if (!IsFileLine(*section, line)) continue;
            // fields.value returns an empty array for a field that is missing, so a short line
            // gives an empty caption instead of failing.
            const QList<QByteArray> fields = UnescapeOptionValue(section->ValueFromIndex(line)).split('|');
            TUpdateFileRow file;
            file.Caption = IndexText(fields.value(4)).left(kCaptionLimit);
            // Packed sections keep the size in the third field, others in the first. A size that
            // does not parse becomes -1 and is left out of the row total: file sizes 100, x and 50
            // give a row size of 150.
            file.Size = ParseSizeField(fields.value(packed ? 2 : 0)).value_or(-1);
            if (file.Size >= 0) rows[row].Size += file.Size;
            rows[row].Files.append(file);
        }
    }
    return rows;
}

QString UpdateChangesHtml(const TOptionsList& section, const QString& language, const QString& build)
{
    bool ok = false;
    const qint64 own = build.toLongLong(&ok);
    if (!ok || own < 0) return {};
    TStringList lines;
    lines.SetText(localized(section, "Changes", language));
    QString html;
    QByteArray part;
    bool inPart = false;
    QList<QByteArray> partLines;
    // Runs at each new header and once more after the loop, so the last part is not lost. A part
    // counts only when its whole name is a number above build: with build 120, the parts [118],
    // [121] and [beta] give only [121]. A part's lines are joined by CRLF, and parts are appended
    // with no separator between them.
    auto flush = [&] {
        if (!inPart) return;
        bool numeric = false;
        const qint64 number = part.toLongLong(&numeric);
        if (numeric && number > own) html += IndexText(partLines.join("\r\n"));
    };
    // Lines before the first header are dropped, and so are empty lines inside a part.
    for (const QByteArray& line : lines.Lines()) {
        if (line.startsWith('[') && line.endsWith(']')) {
            flush();
            part = line.mid(1, line.size() - 2);
            partLines.clear();
            inPart = true;
        } else if (inPart && !line.isEmpty()) {
            partLines.append(line);
        }
    }
    flush();
    return html;
}

void ApplyUpdateChoices(TMultiOptions& index, const QList<const TOptionsList*>& checkedSections)
{
    for (int i = 0; i < index.Count(); ++i) {
        TOptionsList* section = index.Section(i);
        // Only optional component sections are written; required ones keep whatever "Checked" they
        // had. contains compares pointers, so only the very same section objects count as checked.
        if (!section || !IsComponentSection(*section) || !IsOptional(*section)) continue;
        SetBool(*section, "Checked", checkedSections.contains(section));
    }
}
