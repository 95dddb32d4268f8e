/*
 * Parses and applies the contacts list's group filter, rewrites a person's comma-separated groups
 * when a group is added or removed, and keeps an index from group names to the persons naming
 * them. Every text is split by SplitGroups, so trimming and dropping empty names happen in one
 * place. The filter compares lower-cased copies, while the join and the index compare without
 * regard to case. UpdatePerson does nothing until Rebuild has run, and Invalidate empties the
 * index until the next Rebuild.
 */
#include "model/unitGroupFilter.h"

#include "model/unitIdentity.h"
#include "model/unitListOrder.h"
#include "platform/platformCodePage.h"

#include <algorithm>

using namespace Qt::StringLiterals;

TGroupFilter ParseGroupFilter(const QString& text)
{
    TGroupFilter filter;
    for (const QString& piece : SplitGroups(text.toLower())) {
        // Only the leading "-" is cut off. A lone "-" excludes the empty name, and SplitGroups
        // never yields that name from a person's groups.
        if (piece.startsWith(u'-')) filter.Excluded.append(piece.mid(1));
        else filter.Required.append(piece);
    }
    return filter;
}

bool GroupFilterMatches(const TGroupFilter& filter, const QString& groups)
{
    if (filter.IsEmpty()) return true;
    const QStringList own = SplitGroups(groups.toLower());
    // Exclusions are checked first. With "family, -work", a person whose groups are "Work,Family"
    // is split into ["work","family"] and fails on "work" before any required group is looked at.
    for (const QString& excluded : filter.Excluded)
        if (own.contains(excluded)) return false;
    for (const QString& required : filter.Required)
        if (!own.contains(required)) return false;
    return true;
}

QString JoinGroups(const QStringList& pieces)
{
    QStringList kept;
    for (const QString& piece : pieces) {
        // A piece is dropped when an equal piece, compared without regard to case, was kept
        // earlier. So ["b","A","a"] keeps ["b","A"] and joins as "A,b".
        const bool known = std::any_of(kept.cbegin(), kept.cend(), [&piece](const QString& name) {
            return QString::compare(name, piece, Qt::CaseInsensitive) == 0;
        });
        if (!known) kept.append(piece);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return kept.join(u',');
}

QString GroupsWithAdded(const QString& groups, const QString& group)
{
    // SplitGroups splits group as well, so adding "x, y" adds both names.
    return JoinGroups(SplitGroups(groups) + SplitGroups(group));
}

QString GroupsWithRemoved(const QString& groups, const QString& group)
{
    QStringList pieces = SplitGroups(groups);
    // Only the first name of group is removed. An empty group gives an empty name, which matches
    // no piece, so groups comes back only re-sorted.
    const QString name = SplitGroups(group).value(0);
    pieces.removeIf([&name](const QString& piece) { return QString::compare(piece, name, Qt::CaseInsensitive) == 0; });
    return JoinGroups(pieces);
}

QString CharactersOutsideCodePage(const QString& text)
{
    QString outside;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        i += length - 1;
        // A character is reported when the round trip through the ANSI code page does not give it
        // back; the contains check reports each such character once.
        if (CodePage::wideFromAnsi(CodePage::ansiFromWide(character)) != character && !outside.contains(character))
            outside += character;
    }
    return outside;
}

void TGroupIndex::Rebuild(const TIdentityList& persons)
{
    mMembers.clear();
    for (int i = 0; i < persons.Count(); ++i) {
        const TIdentity* person = persons.Item(i);
        if (!person) continue;
        for (const QString& name : SplitGroups(person->Groups)) {
            // Keys compare without regard to case, so "Work" and "work" share one list. Persons
            // are visited in list order, so each list is in list order too.
            auto& members = mMembers[name];
            // A person naming a group twice counts once.
            if (members.empty() || members.back() != person) members.push_back(person);
        }
    }
    mValid = true;
}

void TGroupIndex::UpdatePerson(const TIdentityList& persons, const TIdentity* person, bool listed)
{
    if (!mValid || !person) return;
    // The person's address is taken out of every group, and groups left with nobody are erased. A
    // group the person alone named therefore leaves Groups().
    for (auto it = mMembers.begin(); it != mMembers.end();) {
        std::erase(it->second, person);
        it = it->second.empty() ? mMembers.erase(it) : std::next(it);
    }
    if (!listed) return;
    for (const QString& name : SplitGroups(person->Groups)) {
        auto& members = mMembers[name];
        // This check stops a person who names the same group twice from being inserted twice.
        if (std::find(members.cbegin(), members.cend(), person) == members.cend())
            InsertInListOrder(members, persons, person);
    }
}

void TGroupIndex::Invalidate()
{
    mValid = false;
    mMembers.clear();
}

QStringList TGroupIndex::Groups() const
{
    QStringList groups;
    // Map order gives the case-insensitive sort. front() needs the list to hold at least one
    // person.
    for (const auto& [name, members] : mMembers) {
        // The spelling of the first person in list order that names the group.
        const QStringList own = SplitGroups(members.front()->Groups);
        const auto first = std::find_if(own.cbegin(), own.cend(), [&name](const QString& piece) {
            return QString::compare(piece, name, Qt::CaseInsensitive) == 0;
        });
        // When the first person's groups no longer hold the name, the key is used instead; it
        // keeps the spelling that created the entry.
        groups.append(first != own.cend() ? *first : name);
    }
    return groups;
}
