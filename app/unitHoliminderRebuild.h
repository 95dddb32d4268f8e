#pragma once
// Turns the birthdays and private dates of the persons and the calendar's holidays of the next
// 31 days into holiday participants, keeping the ones that still match (and so their reminder
// state). Records join and leave the participant list through its ordinary Add and Delete, so its
// subscribers hear of each.

#include "model/unitHoliday.h"
#include "model/unitHoliminder.h"
#include "model/unitIdentity.h"
#include "platform/platformDateTime.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <map>
#include <utility>
#include <vector>

// How many days ahead occurrences are collected.
inline constexpr int kHoliminderWindowDays = 31;
// How many days before its date a new occurrence comes due.
inline constexpr int kHoliminderNoticeDays = 3;

// The day of the later of (date - 3 days) and now, at 00:00.
TDateTime NewNotifyAt(TDateTime date, TDateTime now);

// The next anniversary of date as seen at now: this year's (the day cut to the month's end),
// or next year's when that day has passed; with date's time of day.
TDateTime NextAnniversary(TDateTime date, TDateTime now);

// Which persons each participant holds, kept from one whole rebuild to the next so that one
// person's change refills only the participants that person was or is in. The whole rebuild and
// the change of one person ask the same per-person rules.
class THoliminderIndex {
public:
    // The whole rebuild. Does nothing and answers false while the persons are in a bulk update
    // (the index is then unknown until the next whole rebuild). Errors of the clean-up are passed
    // by; later ones propagate.
    bool Rebuild(THoliminderList& holiminders, const TIdentityList& persons, const THolidayList& holidays,
                 TDateTime now);
    // One person added or changed (listed: it is in persons) or removed (not listed: only its
    // address is used). Answers false, changing nothing, when only a whole rebuild can
    // tell: no rebuild since the lists changed behind the index, a new day, a bulk update.
    bool UpdatePerson(THoliminderList& holiminders, const TIdentityList& persons, const TIdentity* person,
                      bool listed, TDateTime now);
    // The lists changed in a way the index does not follow.
    void Invalidate();
    bool IsValid() const { return mValid; }

private:
    using TDaySlot = std::pair<QByteArray, qint64>; // private holiday key, day number
    // A person in a participant, with a hash of what it gives the participant's texts (its key and
    // display name): a change that leaves both alone leaves the participant alone.
    struct TMember {
        const TIdentity* Person = nullptr;
        size_t Text = 0;
    };
    using TMembers = std::vector<TMember>; // in the order of the person list
    struct TPrivateKey {
        QByteArray Key;
        QString Title;
    };

    // The participants of mPrivateKeys from every person.
    void collectPrivate(THoliminderList& holiminders, const TIdentityList& persons, TDateTime now);
    // Each participant of key on one of days gets its persons, is made or leaves.
    void applyPrivate(THoliminderList& holiminders, const QByteArray& key, const QList<qint64>& days,
                      TDateTime now) const;
    // Each public participant of key gets its persons.
    void applyPublic(THoliminderList& holiminders, const QByteArray& key) const;

    friend void CollectPrivateHoliminders(THoliminderList& holiminders, const TIdentityList& persons,
                                          const QByteArray& key, const QString& title, TDateTime now);

    bool mValid = false;
    TDateTime mToday = 0;
    QList<TPrivateKey> mPrivateKeys;        // birthdays first, then the calendar's private holidays
    QSet<QByteArray> mPublicKeys;           // keys of the public participants there are
    std::map<TDaySlot, TMembers> mPrivate;  // persons per private participant
    std::map<QByteArray, TMembers> mPublic; // persons per public holiday chosen
};

// The whole rebuild without an index kept.
bool RebuildHoliminders(THoliminderList& holiminders, const TIdentityList& persons,
                        const THolidayList& holidays, TDateTime now);

// The part for birthdays (key "1", title "Birthday") or for one private holiday (its key and
// title): one participant per distinct day of the persons' next anniversaries in the window.
void CollectPrivateHoliminders(THoliminderList& holiminders, const TIdentityList& persons,
                               const QByteArray& key, const QString& title, TDateTime now);
