/*
 * Converts between persons and vCards for contact sync. PersonSyncFingerprint reduces a person to
 * a short hash of the fields a card carries, so a local person and a server card read into a
 * scratch person can be compared. ApplyCardToPerson reads a card into a person, and bodyFor writes
 * a person back out as a card. TContactSyncKind serves the sync by record key: persons are looked
 * up through an index built lazily. Changes are applied or removed between beginChanges and
 * endChanges, and endChanges saves only when something changed.
 */
#include "app/unitContactSync.h"

#include "data/unitOptionsList.h"
#include "formats/unitPersonCard.h"
#include "infra/unitStrUtils.h"
#include "infra/unitUserText.h"
#include "model/unitGroupFilter.h"
#include "platform/platformCodePage.h"

#include <QCryptographicHash>
#include <QSet>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// Each non-empty line of an option-list text, ended by CR LF, as a card gives the text back;
// lines named by skip are left out. Run for every person at every sync, so no list is built.
void addOptionLines(QCryptographicHash& hash, const QByteArray& text, const QList<QByteArray>& skip = {})
{
    // CR and LF both end a line and the empty lines they leave are skipped, so "a\nb" and "a\r\nb"
    // hash alike.
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != '\r' && text.at(end) != '\n') ++end;
        const QByteArrayView line(text.constData() + start, end - start);
        bool kept = !line.isEmpty();
        if (kept && !skip.isEmpty()) {
            // Entries are skipped by their name before "=", compared case-insensitively.
            const qsizetype equals = line.indexOf('=');
            const QByteArrayView name = equals < 0 ? line : line.first(equals);
            for (const QByteArray& skipped : skip)
                if (name.compare(skipped, Qt::CaseInsensitive) == 0) kept = false;
        }
        if (kept) {
            hash.addData(line);
            hash.addData(QByteArrayView("\r\n", 2));
        }
        start = end + 1;
    }
}

// The Extra entries a card holds in its own properties.
const QList<QByteArray>& cardHeldOptions()
{
    // The legacy and full key forms of the Groups and card UID entries, with empty forms removed,
    // so these entries do not change the fingerprint.
    static const QList<QByteArray> names = [] {
        QList<QByteArray> list;
        for (const QString& name : {u"Groups"_s, QString::fromLatin1(kCardUidKey)})
            list << UserText::LegacyKey(name) << UserText::FullKey(name);
        list.removeAll(QByteArray());
        return list;
    }();
    return names;
}

const TVCard* firstCard(const QList<TVCard>& cards)
{
    return cards.isEmpty() ? nullptr : &cards.first();
}

QString cardUid(const TIdentity& person)
{
    const QString stored = UserText::ReadFromText(person.Extra, QString::fromLatin1(kCardUidKey));
    // The UID stored in Extra takes precedence; without one, PersonCardUid derives it.
    return stored.isEmpty() ? PersonCardUid(person) : stored;
}

// REV as the card's version writes a time stamp, in UTC.
QString revText(TDateTime value, bool modern)
{
    const QDateTime utc = DateTime::ToQDateTime(value).toUTC();
    // A 4.0 card gets the basic form; older versions get the extended form.
    return utc.toString(modern ? u"yyyyMMdd'T'HHmmss'Z'"_s : u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s);
}

} // namespace

QByteArray PersonSyncFingerprint(const TIdentity& person)
{
    // A NUL follows each field and each option block, so moving text from one field into the next
    // changes the hash. The birthday is hashed by day only, the e-mail trimmed, and the groups
    // normalized through SplitGroups. The first 12 bytes of the SHA-1 give 16 Base64 characters.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    auto field = [&hash](const QByteArray& bytes) {
        hash.addData(bytes);
        hash.addData(QByteArrayView("\0", 1));
    };
    field(QString(person.DisplayName).toUtf8());
    field(QByteArray::number(qint64(DateTime::DateOf(person.Birthday))));
    field(QByteArray::number(person.Sex));
    field(QByteArray(person.Email).trimmed());
    field(SplitGroups(person.Groups).join(u',').toUtf8());
    const QByteArrayView end("\0", 1);
    addOptionLines(hash, person.PrivateDates);
    hash.addData(end);
    addOptionLines(hash, person.Holidays);
    hash.addData(end);
    addOptionLines(hash, person.Extra, cardHeldOptions());
    hash.addData(end);
    addOptionLines(hash, person.StatusIcons);
    return hash.result().left(12).toBase64();
}

void ApplyCardToPerson(TIdentity& person, const TVCard& card, const QByteArray& anniversaryKey)
{
    const TCardPerson read = PersonFromCard(card);
    const TPeloraCardFields own = PeloraFieldsFromCard(card);
    // Name, birthday, sex and groups are always overwritten. E-mail, holidays, status icons and
    // private dates change only when the card can supply them.
    person.DisplayName = read.Name;
    person.Birthday = read.Birthday;
    person.setYearUnknown(read.BirthdayState == TCardDateState::WithoutYear);
    person.Sex = read.Sex;
    // An address the code page cannot hold stays on the card; the person keeps its own.
    if (CharactersOutsideCodePage(read.Email).isEmpty()) person.Email = CodePage::ansiFromWide(read.Email);
    person.Groups = read.Groups.join(u", "_s);
    if (own.HasHolidays) person.Holidays = own.Holidays;
    if (own.HasStatusIcons) person.StatusIcons = own.StatusIcons;
    if (own.HasPrivateDates) person.PrivateDates = own.PrivateDates;
    // A readable anniversary replaces the entry while keeping its stored flag before "|", or "+"
    // when there is none. Other readable states clear the entry, and a date without a year or an
    // unreadable date leaves it alone.
    if (!anniversaryKey.isEmpty() && read.AnniversaryState != TCardDateState::WithoutYear
        && read.AnniversaryState != TCardDateState::Unreadable) {
        TStringList dates;
        dates.SetText(person.PrivateDates);
        const QByteArray before = GetOption(dates, anniversaryKey);
        if (read.AnniversaryState == TCardDateState::Taken) {
            QByteArray flag = GetField(before, 0, '|');
            if (flag.isEmpty()) flag = "+";
            SetOption(dates, anniversaryKey, flag + '|' + QByteArray::number(qint64(DateTime::DateOf(read.Anniversary))));
        } else {
            SetOption(dates, anniversaryKey, QByteArray());
        }
        person.PrivateDates = dates.Text();
    }
    TStringList extra;
    // Extra comes from the card's own options when present, otherwise from PersonOptionsForCard;
    // the card's UID is written afterwards.
    extra.SetText(own.HasOptions ? own.Options : PersonOptionsForCard(person));
    if (!read.Uid.isEmpty()) UserText::Write(extra, QString::fromLatin1(kCardUidKey), read.Uid);
    person.Extra = extra.Text();
}

TDateTime CardChangeTime(const TVCard& card)
{
    const TVCardProperty* rev = card.find("REV");
    if (!rev) return 0;
    const QString text = rev->text().trimmed();
    QDateTime when;
    // The forms are tried in order. Forms ending in Z are set to UTC, the others are read as local
    // time, and an unreadable REV gives 0.
    for (const QString& form : {u"yyyyMMdd'T'HHmmss'Z'"_s, u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s, u"yyyyMMdd'T'HHmmss"_s,
                                u"yyyy-MM-dd'T'HH:mm:ss"_s, u"yyyyMMdd"_s, u"yyyy-MM-dd"_s}) {
        when = QDateTime::fromString(text, form);
        if (when.isValid()) {
            if (form.endsWith(u"'Z'"_s)) when.setTimeZone(QTimeZone::utc());
            break;
        }
    }
    return when.isValid() ? DateTime::FromQDateTime(when.toLocalTime()) : 0;
}

TContactSyncKind::TContactSyncKind(TIdentityList& persons, const QByteArray& anniversaryKey, std::function<bool()> save,
                                   std::function<TDateTime()> changeTime, std::function<QByteArray()> stamp)
    : mPersons(persons), mAnniversaryKey(anniversaryKey), mSave(std::move(save)), mChangeTime(std::move(changeTime)),
      mStamp(std::move(stamp))
{
}

TIdentity* TContactSyncKind::person(const QByteArray& key) const
{
    // The first person of each key wins; duplicates are recorded so that removeLocal knows when a
    // rebuild is needed.
    if (!mIndexValid) {
        mIndex.clear();
        mIndex.reserve(mPersons.Count());
        mIndexHasDuplicates = false;
        for (int i = 0; i < mPersons.Count(); ++i) {
            TIdentity* found = mPersons.Item(i);
            if (!mIndex.contains(found->Name))
                mIndex.insert(found->Name, found);
            else
                mIndexHasDuplicates = true;
        }
        mIndexValid = true;
    }
    return mIndex.value(key);
}

QList<QByteArray> TContactSyncKind::localKeys() const
{
    QList<QByteArray> keys;
    keys.reserve(mPersons.Count());
    QSet<QByteArray> seen;
    for (int i = 0; i < mPersons.Count(); ++i) {
        const QByteArray key = mPersons.Item(i)->Name;
        // Two persons sharing a key cannot both be told apart on the server: the first one syncs.
        if (!key.isEmpty() && !seen.contains(key)) {
            seen.insert(key);
            keys.append(key);
        }
    }
    return keys;
}

QString TContactSyncKind::localName(const QByteArray& key) const
{
    const TIdentity* found = person(key);
    return found ? QString(found->DisplayName) : QString::fromLatin1(key);
}

QByteArray TContactSyncKind::localFingerprint(const QByteArray& key) const
{
    const TIdentity* found = person(key);
    return found ? PersonSyncFingerprint(*found) : QByteArray();
}

TDateTime TContactSyncKind::localChangeTime(const QByteArray&) const
{
    // One change time serves all persons, so the key is ignored.
    return mChangeTime ? mChangeTime() : 0;
}

bool TContactSyncKind::readBody(const QByteArray& body, TSyncRemoteRecord& remote) const
{
    const QList<TVCard> cards = ReadVCards(body);
    const TVCard* card = firstCard(cards);
    if (!card) return false;
    TIdentity scratch;
    ApplyCardToPerson(scratch, *card, mAnniversaryKey);
    // A card without a name is rejected, just like a body that holds no card.
    if (QString(scratch.DisplayName).isEmpty()) return false;
    remote.Name = scratch.DisplayName;
    remote.Fingerprint = PersonSyncFingerprint(scratch);
    remote.KeyHint = PeloraFieldsFromCard(*card).Key;
    remote.Uid = PersonFromCard(*card).Uid;
    remote.ChangeTime = CardChangeTime(*card);
    return true;
}

QByteArray TContactSyncKind::matchLocal(const TSyncRemoteRecord& remote, const QList<QByteArray>& candidates) const
{
    // Matching goes by key hint first, then card UID, then display name.
    if (!remote.KeyHint.isEmpty() && candidates.contains(remote.KeyHint)) return remote.KeyHint;
    for (const QByteArray& key : candidates) {
        const TIdentity* found = person(key);
        if (found && !remote.Uid.isEmpty() && cardUid(*found) == remote.Uid) return key;
    }
    // The same person made on both sides before their first sync.
    for (const QByteArray& key : candidates) {
        const TIdentity* found = person(key);
        if (found && QString(found->DisplayName) == remote.Name) return key;
    }
    return {};
}

QByteArray TContactSyncKind::bodyFor(const QByteArray& key, const QByteArray& base, TDateTime changed) const
{
    const TIdentity* found = person(key);
    if (!found) return {};
    const QList<TVCard> cards = base.isEmpty() ? QList<TVCard>() : ReadVCards(base);
    const TVCard* baseCard = firstCard(cards);
    TVCard card = CardFromPerson(*found, mAnniversaryKey, baseCard);
    // An address the person could not take (outside the code page) is not removed from the card.
    if (baseCard && QByteArray(found->Email).isEmpty()) {
        const QString kept = PersonFromCard(*baseCard).Email;
        if (!kept.isEmpty() && !CharactersOutsideCodePage(kept).isEmpty() && !card.find("EMAIL")) {
            for (const TVCardProperty* email : baseCard->findAll("EMAIL")) card.Properties.append(*email);
        }
    }
    WritePeloraFields(card, *found);
    if (changed > 0) {
        // The new REV goes in at the position of the one removed.
        const qsizetype at = card.remove("REV");
        card.Properties.insert(at, MakeVCardProperty("REV", revText(changed, card.Version == "4.0")));
    }
    return WriteVCard(card);
}

QString TContactSyncKind::fileNameFor(const QByteArray& key) const
{
    const TIdentity* found = person(key);
    QString name = found ? cardUid(*found) : QString::fromLatin1(key);
    // Drops the 9-character "urn:uuid:" prefix.
    if (name.startsWith(u"urn:uuid:"_s)) name = name.mid(9);
    return SyncFileName(name, u".vcf"_s);
}

void TContactSyncKind::beginChanges()
{
    mChanged = false;
    mPersons.BeginUpdate();
}

bool TContactSyncKind::endChanges()
{
    mPersons.EndUpdate();
    if (!mChanged) return true;
    // When nothing changed there is no save; a missing save callback counts as success.
    return !mSave || mSave();
}

QByteArray TContactSyncKind::applyBody(const QByteArray& key, const QByteArray& body)
{
    const QList<TVCard> cards = ReadVCards(body);
    const TVCard* card = firstCard(cards);
    if (!card) return {};
    if (TIdentity* found = key.isEmpty() ? nullptr : person(key)) {
        ApplyCardToPerson(*found, *card, mAnniversaryKey);
        mChanged = true;
        return key;
    }
    auto created = std::make_unique<TIdentity>();
    created->Sex = psUnknown;
    ApplyCardToPerson(*created, *card, mAnniversaryKey);
    if (QString(created->DisplayName).isEmpty()) return {};
    // The key the card came with, so both data folders name the person alike, unless it is taken.
    QByteArray newKey = key.isEmpty() ? PeloraFieldsFromCard(*card).Key : key;
    // When the key is empty or already taken, fresh random keys are drawn until one is unused.
    if (newKey.isEmpty() || person(newKey)) {
        do newKey = MakeRecordKey();
        while (person(newKey));
    }
    created->Name = newKey;
    if (!mPersons.Add(created.get())) return {};
    // The key is new: the index takes it as it is, not rebuilt for every card of a first sync.
    if (mIndexValid) mIndex.insert(newKey, created.get());
    created.release();
    mChanged = true;
    return newKey;
}

void TContactSyncKind::removeLocal(const QByteArray& key)
{
    if (TIdentity* found = person(key)) {
        // Another person of the same key takes its place only through a new index.
        if (mIndexHasDuplicates)
            mIndexValid = false;
        else
            mIndex.remove(key);
        mPersons.Remove(found);
        mChanged = true;
    }
}
