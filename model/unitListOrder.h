#pragma once
// Keeping a few records of a long list in the list's own order without remembering positions:
// relative order survives removals, so a walk of the list places a record among the others.

#include "data/unitNamedObject.h"

#include <algorithm>
#include <vector>

// Puts entry into members (entries of records of list, in list order; recordOf(entry) is the
// record) where the list has its record; at the end when the list does not hold it. Walks the
// list up to that record only.
template <class Entry, class RecordOf>
void InsertInListOrder(std::vector<Entry>& members, const TNamedObjectList& list, const Entry& entry,
                       RecordOf recordOf)
{
    const TNamedObject* record = recordOf(entry);
    size_t at = 0;
    for (int i = 0; i < list.Count() && at < members.size(); ++i) {
        const TNamedObject* item = list.Items(i);
        if (item == record) break;
        if (item == recordOf(members[at])) ++at;
    }
    members.insert(members.begin() + static_cast<std::ptrdiff_t>(at), entry);
}

template <class T>
void InsertInListOrder(std::vector<const T*>& members, const TNamedObjectList& list, const T* record)
{
    InsertInListOrder(members, list, record, [](const T* member) { return member; });
}
