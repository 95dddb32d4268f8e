// Arbitrary bytes as the update index from the server, through every decision the updater and
// its dialog take over it: whether there is an update, the component rows and change history,
// the folders of each component and the fields and names of its file entries. The first byte
// sets the build the index is compared with and the updater's choices.

#include "data/unitMultiOptions.h"
#include "data/unitStreams.h"
#include "fuzzInput.h"
#include "net/unitUpdateIndex.h"
#include "net/unitUpdateSummary.h"
#include "platform/platformError.h"

namespace {

void examineSection(const TOptionsList& section, const QByteArray& build)
{
    UpdateChangesHtml(section, QStringLiteral("German"), QString::fromLatin1(build));
    IsOptional(section);
    IsChosen(section);
    NeedsRestart(section);
    KeepsExisting(section);
    const bool packed = IsPacked(section);
    const TUpdateRoots roots{QStringLiteral("/opt/pelora/"), QStringLiteral("/var/lib/pelora/"),
                             QStringLiteral("/home/user/.pelora/")};
    ComponentFolders(GetOption(section, "Path"), roots, QStringLiteral("/home/user/.pelora/update/"),
                     "http://example.org/pelora/");
    for (int i = 0; i < section.Count(); ++i) {
        if (!IsFileLine(section, i))
            continue;
        const QByteArray value = UnescapeOptionValue(section.ValueFromIndex(i));
        const TEntryParse entry = ParseFileEntry(value, packed);
        const QByteArray name = entry.Entry ? entry.Entry->Name : FileEntryName(value);
        SafeRelativeName(name);
        EncodeServerName(name);
        IndexText(name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input = FuzzPayload(data, size);
    const qint32 build = data[0] >> 1;
    const bool optional = data[0] & 1;
    try {
        TMemoryStream stream;
        stream.SetAsString(input);
        stream.Seek(0, TStream::FromBeginning);
        TMultiOptions index;
        index.LoadFromStream(stream);
        HasUpdates(index, build, false);
        HasUpdates(index, build, true);
        const QList<TUpdateComponentRow> rows =
            UpdateComponentRows(index, QStringLiteral("German"), optional, QStringLiteral("General"));
        QList<const TOptionsList*> checked;
        for (const TUpdateComponentRow& row : rows) {
            if (row.Checked && row.Section)
                checked.append(row.Section);
        }
        for (int i = 0; i < index.Count(); ++i) {
            const TOptionsList* section = index.Section(i);
            if (section && IsComponentSection(*section))
                examineSection(*section, QByteArray::number(build));
        }
        ApplyUpdateChoices(index, checked);
        if (TOptionsList* general = index.FindSection("General")) {
            ExpandTemplate(input, *general);
            IndexUrl("http://example.org/pelora/", *general);
        }
        IndexText(input);
    } catch (const EPeloraError&) {
    }
    return 0;
}
