#pragma once
// The contacts list's group filter language and the group changes of the "Groups" menus.
// A filter is a comma-separated list of group names: every named group is required, a name
// written "-name" is excluded; "family, -work" keeps the persons in "family" who are not in "work".

#include <QString>
#include <QStringList>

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
