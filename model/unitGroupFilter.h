#pragma once
// The contacts list's group filter language and the group changes of the "Groups" menus.
// A filter is a comma-separated list of group names: every named group is required, a name
// written "-name" is excluded; "family, -work" keeps the persons in "family" who are not in "work".

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class TIdentity;
class TIdentityList;

struct TGroupFilter {
    QStringList Required; // lower case
    QStringList Excluded; // lower case, the text after the "-" as it stands
    bool IsEmpty() const { return Required.isEmpty() && Excluded.isEmpty(); }
};

TGroupFilter ParseGroupFilter(const QString& text);
// Whether a person with these Groups passes; an empty filter passes everybody.
bool GroupFilterMatches(const TGroupFilter& filter, const QString& groups);

// Groups with group added or (compared without regard to case) removed, written back as the
// pieces sorted without regard to case, duplicates dropped (the first spelling stays), joined by
// "," with no blanks.
QString GroupsWithAdded(const QString& groups, const QString& group);
QString GroupsWithRemoved(const QString& groups, const QString& group);
// The pieces sorted and joined that way.
QString JoinGroups(const QStringList& pieces);

// The characters of text that the ANSI code page cannot hold (each once, in order of appearance);
// empty when it holds them all.
QString CharactersOutsideCodePage(const QString& text);

// The groups of all persons as the group filter and the group menus offer them, kept one person
// at a time: per group (compared without regard to case) the persons naming it in list order; the
// first of them gives the spelling shown, as a walk of the list in its order would.
class TGroupIndex {
public:
    void Rebuild(const TIdentityList& persons);
    // One person added or changed (listed: it is in persons) or removed (not listed: only its
    // address is used).
    void UpdatePerson(const TIdentityList& persons, const TIdentity* person, bool listed);
    // The persons changed in a way the index does not follow.
    void Invalidate();
    bool IsValid() const { return mValid; }
    // Trimmed names, sorted and compared without regard to case.
    QStringList Groups() const;

private:
    struct TLessNoCase {
        bool operator()(const QString& a, const QString& b) const
        {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        }
    };
    std::map<QString, std::vector<const TIdentity*>, TLessNoCase> mMembers;
    bool mValid = false;
};
