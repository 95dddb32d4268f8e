/*
 * Maps between vCard contacts and Pelora persons in both directions. PersonFromCard reads the
 * name, birthday, anniversary, sex, preferred e-mail, groups and UID from a TVCard, and readDate
 * records in a state why a date was not taken. CardFromPerson can start from an existing card: it
 * reads that card back through PersonFromCard and, through replaceProperty, rewrites only the
 * fields the person changed, keeping the order, parameters and properties it does not write.
 * PeloraFieldsFromCard and WritePeloraFields carry the person's key and option lists in X-PELORA-
 * properties, with each list written as one value.
 */
#include "formats/unitPersonCard.h"

#include "data/unitOptionsList.h"
#include "infra/unitStrUtils.h"
#include "infra/unitUserText.h"
#include "platform/platformCodePage.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Made up once for Pelora: the namespace of the name-based UUIDs of its persons' cards.
const QUuid kCardNamespace(u"6d1f4c1e-3b7a-4f52-9a0e-5f1c2b8e7d44"_s);

// Returns the first property of that name, trimmed, or an empty string when there is none.
QString firstText(const TVCard& card, const QByteArray& name)
{
    const TVCardProperty* property = card.find(name);
    return property ? property->text().trimmed() : QString();
}

QString nameFromN(const TVCard& card)
{
    // vCard's N lists family, given, additional, prefix and suffix, and prefix and suffix are left
    // out here. Example: N:Miller;Anna;Lee;; gives "Anna Lee Miller".
    const TVCardProperty* property = card.find("N");
    if (!property) return {};
    const QStringList parts = property->parts(u';');
    QStringList name;
    // Given, additional, family: the order the contact import joins names in.
    for (const int index : {1, 2, 0}) {
        if (index >= parts.size()) continue;
        const QString part = parts.at(index).trimmed();
        if (!part.isEmpty()) name.append(part);
    }
    return name.join(u' ');
}

qint32 sexOf(const TVCard& card)
{
    // GENDER's first part is the sex letter. Other letters, such as O or N, fall through to the
    // older properties.
    if (const TVCardProperty* gender = card.find("GENDER")) {
        const QString sex = gender->parts(u';').value(0).trimmed().toUpper();
        if (sex == u"M"_s) return psMale;
        if (sex == u"F"_s) return psFemale;
    }
    if (const TVCardProperty* gender = card.find("X-GENDER")) {
        const QString sex = gender->text().trimmed().toLower();
        if (sex == u"male"_s || sex == u"m"_s) return psMale;
        if (sex == u"female"_s || sex == u"f"_s) return psFemale;
    }
    // Outlook: 1 female, 2 male.
    if (const TVCardProperty* gender = card.find("X-WAB-GENDER")) {
        const QString sex = gender->text().trimmed();
        if (sex == u"2"_s) return psMale;
        if (sex == u"1"_s) return psFemale;
    }
    return psUnknown;
}

// The preferred address: TYPE=pref or the lowest PREF; else the first.
QString preferredEmail(const TVCard& card)
{
    const TVCardProperty* chosen = nullptr;
    // 1000 is above any rank an address can get, so the first non-empty address is chosen when
    // none is preferred. Ties keep the earlier address, because only a strictly lower rank
    // replaces it.
    int chosenRank = 1000;
    for (const TVCardProperty* email : card.findAll("EMAIL")) {
        if (email->text().trimmed().isEmpty()) continue;
        int rank = 999;
        if (email->hasType(u"pref"_s)) rank = 1;
        // A PREF parameter overrides TYPE=pref: its number, clamped to 1 to 100, becomes the rank,
        // and an unreadable number counts as most preferred.
        if (const QStringList pref = email->parameterValues("PREF"); !pref.isEmpty()) {
            bool ok = false;
            const int value = pref.first().toInt(&ok);
            rank = ok ? std::clamp(value, 1, 100) : 1;
        }
        if (rank < chosenRank) {
            chosen = email;
            chosenRank = rank;
        }
    }
    return chosen ? chosen->text().trimmed() : QString();
}

// A date property as a day: its state says why none was taken.
TDateTime readDate(const TVCardProperty* property, TCardDateState& state, TVCardDate* read = nullptr)
{
    // The state starts at None, and it stays None for a missing or blank property.
    state = TCardDateState::None;
    if (!property || property->text().trimmed().isEmpty()) return 0;
    // A date given as free text (VALUE=text) is never parsed.
    if (property->parameterValues("VALUE").contains(u"text"_s, Qt::CaseInsensitive)) {
        state = TCardDateState::Unreadable;
        return 0;
    }
    TVCardDate date = ParseVCardDate(property->text().trimmed());
    // Apple's address book writes a year-less date with a placeholder year and names it.
    if (const QStringList omit = property->parameterValues("X-APPLE-OMIT-YEAR");
        !omit.isEmpty() && omit.first().toInt() == date.Year)
        date.Year = 0;
    // The parsed parts are handed out even when they are invalid or have no year, so
    // PersonFromCard can build a year-unknown birthday from the month and day.
    if (read) *read = date;
    if (!date.isValid()) {
        state = TCardDateState::Unreadable;
        return 0;
    }
    if (!date.hasYear()) {
        state = TCardDateState::WithoutYear;
        return 0;
    }
    state = TCardDateState::Taken;
    return DateTime::EncodeDate(date.Year, date.Month, date.Day);
}

// Extended gives yyyy-MM-dd and basic gives yyyyMMdd; callers pass extended for cards older than
// 4.0.
QString formatDate(TDateTime value, bool extended)
{
    return DateTime::ToQDate(value).toString(extended ? u"yyyy-MM-dd"_s : u"yyyyMMdd"_s);
}

// Puts property where the first property of its name stood, or at the end; leaves the card alone
// when the one there already says the same.
void replaceProperty(TVCard& card, const TVCardProperty& property, bool same)
{
    // Leaving the card alone when nothing changed keeps the property's own parameters and
    // formatting.
    if (same) return;
    const qsizetype at = card.remove(property.Name);
    card.Properties.insert(at, property);
}

// The person's private dates are key=value lines. The day is field 1 of the key's '|'-separated
// value, and a missing or unreadable field gives 0.
TDateTime privateDate(const TIdentity& person, const QByteArray& key)
{
    if (key.isEmpty()) return 0;
    TStringList dates;
    dates.SetText(person.PrivateDates);
    bool ok = false;
    const int day = GetField(GetOption(dates, key), 1, '|').toInt(&ok);
    return ok ? day : 0;
}

} // namespace

TVCardDate ParseVCardDate(const QString& text)
{
    // Accepts yyyy-mm-dd or yyyymmdd, or --mmdd or --mm-dd without a year, and ignores any time
    // after T. Example: "--0229" gives year 0, month 2 and day 29.
    static const QRegularExpression form(
        u"^(?:(\\d{4})-?|--)(\\d{2})-?(\\d{2})(?:T.*)?$"_s);
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch()) return {};
    TVCardDate date;
    date.Year = match.captured(1).toInt();
    date.Month = match.captured(2).toInt();
    date.Day = match.captured(3).toInt();
    // Month and day are checked in a leap year, so 29 February without a year stays.
    const int checkYear = date.Year > 0 ? date.Year : 2000;
    TDateTime encoded = 0;
    if (date.Year < 0 || !DateTime::TryEncodeDate(checkYear, date.Month, date.Day, encoded)) return {};
    return date;
}

TCardPerson PersonFromCard(const TVCard& card)
{
    TCardPerson person;
    // FN is preferred, and N is the fallback for cards written without FN.
    person.Name = firstText(card, "FN");
    if (person.Name.isEmpty()) person.Name = nameFromN(card);
    const TVCardProperty* birthday = card.find("BDAY");
    person.Birthday = readDate(birthday, person.BirthdayState, &person.BirthdayDate);
    // A year-less birthday is still kept, as the value YearUnknownBirthday makes from the month
    // and day.
    if (person.BirthdayState == TCardDateState::WithoutYear)
        person.Birthday = YearUnknownBirthday(person.BirthdayDate.Month, person.BirthdayDate.Day);
    if (birthday) person.BirthdayText = birthday->text().trimmed();
    person.Sex = sexOf(card);
    person.Email = preferredEmail(card);
    // Groups from every CATEGORIES property are merged. Duplicates are dropped regardless of case,
    // and the first spelling is kept.
    for (const TVCardProperty* categories : card.findAll("CATEGORIES")) {
        for (const QString& group : categories->parts(u',')) {
            // A comma inside a group name would split it in the person's comma-separated groups.
            const QString name = QString(group).replace(u',', u' ').simplified();
            if (!name.isEmpty() && !person.Groups.contains(name, Qt::CaseInsensitive)) person.Groups.append(name);
        }
    }
    const TVCardProperty* anniversary = card.find("ANNIVERSARY");
    // ANNIVERSARY is vCard 4.0's name and X-ANNIVERSARY is read on older cards. The name found is
    // kept in AnniversaryProperty.
    if (!anniversary) anniversary = card.find("X-ANNIVERSARY");
    person.Anniversary = readDate(anniversary, person.AnniversaryState);
    if (anniversary) {
        person.AnniversaryProperty = anniversary->Name;
        person.AnniversaryText = anniversary->text().trimmed();
    }
    person.Uid = firstText(card, "UID");
    return person;
}

QString PersonCardUid(const TIdentity& person)
{
    // Builds a name-based version 5 UUID from the person's Name in the card namespace, so the same
    // name always gives the same UID.
    return u"urn:uuid:"_s + QUuid::createUuidV5(kCardNamespace, QByteArray(person.Name)).toString(QUuid::WithoutBraces);
}

TVCard CardFromPerson(const TIdentity& person, const QByteArray& anniversaryKey, const TVCard* base)
{
    TVCard card;
    // Starting from the base card keeps every property written here only when needed. before holds
    // what that card said, so each field below is replaced only when the person's value differs.
    if (base) card = *base;
    // Version 4.0 decides the date forms and property names used below.
    const bool modern = card.Version == "4.0";
    const TCardPerson before = base ? PersonFromCard(*base) : TCardPerson();

    const QString name = person.DisplayName;
    // A card named by N alone keeps it so while the name stays the same.
    replaceProperty(card, MakeVCardProperty("FN", EscapeVCardText(name)), base && before.Name == name);

    if (person.Birthday != 0) {
        const TDateTime birthday = DateTime::DateOf(person.Birthday);
        // Example: a year-unknown birthday on 3 May is written as --0503 in 4.0 and as --05-03 in
        // older versions. A known birthday is written as 19900503 in 4.0 or as 1990-05-03 in older
        // versions.
        const bool yearUnknown = person.yearUnknown();
        // Month and day alone as vCard 4.0 writes them, and as 3.0 readers take them.
        const QString value = yearUnknown ? DateTime::ToQDate(birthday).toString(modern ? u"--MMdd"_s : u"--MM-dd"_s)
                                          : formatDate(birthday, !modern);
        const bool same = before.Birthday == birthday &&
                          before.BirthdayState == (yearUnknown ? TCardDateState::WithoutYear : TCardDateState::Taken);
        replaceProperty(card, MakeVCardProperty("BDAY", value), same);
    } else if (before.BirthdayState == TCardDateState::Taken || before.BirthdayState == TCardDateState::WithoutYear) {
        card.remove("BDAY"); // the person's birthday was cleared
    }

    // The person's e-mail is in the local code page, so it is converted before it is compared with
    // the card's text.
    const QString email = CodePage::wideFromAnsi(person.Email).trimmed();
    if (email.isEmpty()) {
        // Clearing the address removes only the card's copy of the address it was read with; other
        // addresses stay on the card.
        if (!before.Email.isEmpty()) {
            card.Properties.removeIf([&before](const TVCardProperty& p) {
                return p.Name == "EMAIL" && p.text().trimmed() == before.Email;
            });
        }
    } else if (email != before.Email) {
        // When the new address is already on the card, nothing is added. Otherwise it takes the
        // old address's place, or it goes at the end.
        const auto same = std::find_if(card.Properties.begin(), card.Properties.end(),
                                       [&](const TVCardProperty& p) { return p.Name == "EMAIL" && p.text().trimmed() == email; });
        const auto old = std::find_if(card.Properties.begin(), card.Properties.end(),
                                      [&](const TVCardProperty& p) { return p.Name == "EMAIL" && p.text().trimmed() == before.Email; });
        if (same == card.Properties.end()) {
            TVCardProperty property = MakeVCardProperty("EMAIL", EscapeVCardText(email));
            if (old != card.Properties.end()) {
                // Keeps the replaced address's place and parameters.
                property.Group = old->Group;
                property.Parameters = old->Parameters;
                // CHARSET and ENCODING are dropped, since they belong to the old value's written
                // form.
                property.Parameters.removeIf([](const TVCardParameter& p) { return p.Name == "CHARSET" || p.Name == "ENCODING"; });
                *old = property;
            } else {
                card.Properties.append(property);
            }
        }
    }

    const QStringList groups = SplitGroups(person.Groups);
    // An empty group list removes CATEGORIES altogether. Otherwise the groups are written escaped
    // and comma-separated in one property.
    if (groups.isEmpty()) {
        card.remove("CATEGORIES");
    } else {
        QStringList escaped;
        for (const QString& group : groups) escaped.append(EscapeVCardText(group));
        replaceProperty(card, MakeVCardProperty("CATEGORIES", escaped.join(u',')), before.Groups == groups);
    }

    // An unknown sex leaves whatever the card says about gender untouched.
    if (person.Sex == psMale || person.Sex == psFemale) {
        const bool male = person.Sex == psMale;
        // GENDER is written for 4.0 cards and for cards that already use it; older cards get
        // X-GENDER.
        if (modern || card.find("GENDER"))
            replaceProperty(card, MakeVCardProperty("GENDER", male ? u"M"_s : u"F"_s), before.Sex == person.Sex);
        else
            replaceProperty(card, MakeVCardProperty("X-GENDER", male ? u"Male"_s : u"Female"_s), before.Sex == person.Sex);
    }

    const QByteArray anniversaryName = modern ? QByteArrayLiteral("ANNIVERSARY") : QByteArrayLiteral("X-ANNIVERSARY");
    // The anniversary comes from the private date under anniversaryKey. An empty key or a missing
    // date gives 0, and only a date the card held readably is then removed.
    if (const TDateTime anniversary = privateDate(person, anniversaryKey); anniversary > 0) {
        replaceProperty(card, MakeVCardProperty(anniversaryName, formatDate(anniversary, !modern)),
                        before.AnniversaryState == TCardDateState::Taken && before.Anniversary == anniversary);
    } else if (before.AnniversaryState == TCardDateState::Taken) {
        // Both names are removed, because the card may carry either one.
        card.remove("ANNIVERSARY");
        card.remove("X-ANNIVERSARY");
    }

    // Version 2.1 reads 8-bit text only with its CHARSET named.
    if (card.Version == "2.1") {
        for (TVCardProperty& property : card.Properties) {
            const bool ascii = std::all_of(property.Value.cbegin(), property.Value.cend(),
                                           [](QChar c) { return c.unicode() < 128; });
            if (property.RawLines.isEmpty() && !ascii && !property.hasParameter("CHARSET"))
                property.Parameters.append({"CHARSET", {u"UTF-8"_s}});
        }
    }
    // An existing UID is never replaced. A card without one takes the UID stored in the person's
    // Extra text, or else the one made from the name.
    if (!card.find("UID")) {
        const QString stored = UserText::ReadFromText(person.Extra, QString::fromLatin1(kCardUidKey));
        card.Properties.append(MakeVCardProperty("UID", stored.isEmpty() ? PersonCardUid(person) : stored));
    }
    return card;
}

namespace {

// An option-list text as one property value: its lines joined by escaped line breaks.
QString optionTextValue(const QByteArray& text)
{
    TStringList list;
    list.SetText(text);
    QStringList lines;
    for (const QByteArray& line : list.Lines()) lines.append(CodePage::wideFromAnsi(line));
    return EscapeVCardText(lines.join(u'\n'));
}

QByteArray optionTextFrom(const TVCardProperty& property)
{
    TStringList list;
    // Empty lines are dropped and stray CRs are removed, so CR LF line ends in the value read the
    // same as LF.
    for (const QString& line : property.text().split(u'\n', Qt::SkipEmptyParts))
        list.Add(CodePage::ansiFromWide(QString(line).remove(u'\r')));
    return list.Text();
}

// The text as it comes back from its property: empty lines left out.
QByteArray normalizedOptionText(const QByteArray& text)
{
    // Empty lines are dropped so that writeOptionText compares like with like, since
    // optionTextFrom leaves them out too.
    TStringList list;
    list.SetText(text);
    TStringList kept;
    for (const QByteArray& line : list.Lines())
        if (!line.isEmpty()) kept.Add(line);
    return kept.Text();
}

void readOptionText(const TVCard& card, const QByteArray& name, bool& has, QByteArray& text)
{
    const TVCardProperty* property = card.find(name);
    // has tells a missing property apart from one that is present but empty. When the property is
    // missing, text is left as it was.
    has = property != nullptr;
    if (property) text = optionTextFrom(*property);
}

void writeOptionText(TVCard& card, const QByteArray& name, const QByteArray& text)
{
    const TVCardProperty* old = card.find(name);
    // An unchanged list leaves the card's property as it was.
    const bool same = old && optionTextFrom(*old) == normalizedOptionText(text);
    replaceProperty(card, MakeVCardProperty(name, optionTextValue(text)), same);
}

} // namespace

TPeloraCardFields PeloraFieldsFromCard(const TVCard& card)
{
    TPeloraCardFields fields;
    // The key is kept as Latin-1 bytes, the form WritePeloraFields writes the person's Name in.
    if (const TVCardProperty* key = card.find("X-PELORA-KEY")) {
        fields.HasKey = true;
        fields.Key = key->text().trimmed().toLatin1();
    }
    readOptionText(card, "X-PELORA-HOLIDAYS", fields.HasHolidays, fields.Holidays);
    readOptionText(card, "X-PELORA-PRIVATE-DATES", fields.HasPrivateDates, fields.PrivateDates);
    readOptionText(card, "X-PELORA-OPTIONS", fields.HasOptions, fields.Options);
    readOptionText(card, "X-PELORA-STATUS-ICONS", fields.HasStatusIcons, fields.StatusIcons);
    return fields;
}

QByteArray PersonOptionsForCard(const TIdentity& person)
{
    // Takes the Extra text without its Groups and card UID entries, under both their legacy and
    // full keys; the card carries these in CATEGORIES and UID.
    TStringList extra;
    extra.SetText(person.Extra);
    for (const QString& name : {u"Groups"_s, QString::fromLatin1(kCardUidKey)}) {
        for (const QByteArray& key : {UserText::LegacyKey(name), UserText::FullKey(name)}) {
            // Deletes entries until IndexOfName finds no more, so every repeated entry goes.
            for (int index = extra.IndexOfName(key); index >= 0; index = extra.IndexOfName(key)) extra.Delete(index);
        }
    }
    return extra.Text();
}

void WritePeloraFields(TVCard& card, const TIdentity& person)
{
    // The person's Name serves as the key, and it is written as Latin-1.
    const QByteArray key = person.Name;
    const TVCardProperty* oldKey = card.find("X-PELORA-KEY");
    replaceProperty(card, MakeVCardProperty("X-PELORA-KEY", QString::fromLatin1(key)),
                    oldKey && oldKey->text().trimmed().toLatin1() == key);
    writeOptionText(card, "X-PELORA-HOLIDAYS", person.Holidays);
    writeOptionText(card, "X-PELORA-PRIVATE-DATES", person.PrivateDates);
    writeOptionText(card, "X-PELORA-OPTIONS", PersonOptionsForCard(person));
    writeOptionText(card, "X-PELORA-STATUS-ICONS", person.StatusIcons);
}
