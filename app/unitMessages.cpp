#include "app/unitMessages.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

TMessageLookup& installedLookup()
{
    static TMessageLookup lookup;
    return lookup;
}

const QHash<QByteArray, QString>& builtInTexts()
{
    static const QHash<QByteArray, QString> texts{
        {"dayMonday"_ba, u"Monday"_s},
        {"dayTuesday"_ba, u"Tuesday"_s},
        {"dayWednesday"_ba, u"Wednesday"_s},
        {"dayThursday"_ba, u"Thursday"_s},
        {"dayFriday"_ba, u"Friday"_s},
        {"daySaturday"_ba, u"Saturday"_s},
        {"daySunday"_ba, u"Sunday"_s},
        {"msgBeforeYesterday"_ba, u"The day before yesterday"_s},
        {"msgYesterday"_ba, u"Yesterday"_s},
        {"msgToday"_ba, u"Today"_s},
        {"msgTomorrow"_ba, u"Tomorrow"_s},
        {"msgAfterTomorrow"_ba, u"The day after tomorrow"_s},
        {"msgDay"_ba, u"day"_s},
        {"msgDays"_ba, u"days"_s},
        {"msgDaysIn"_ba, u"In"_s},
        {"msgDaysAgo"_ba, u"ago"_s},
        {"msgPerson"_ba, u"person"_s},
        {"msgPersons"_ba, u"persons"_s},
        {"msgDontForget"_ba, u"Don't forget to congratulate:"_s},
        {"msgDeleteReminder"_ba, u"Are you sure you wish to delete this reminder?"_s},
        {"msgReminder"_ba, u"Reminder"_s},
        {"msgHoliday"_ba, u"Holiday reminder"_s},
        {"msgActionMenu"_ba, u"1|36|Remind later..."_s},
        {"msgActionComplete"_ba, u"2|34|OK"_s},
        {"msgActionEdit"_ba, u"3|35|Edit..."_s},
        {"msgActionDisable"_ba, u"4|24|Disable"_s},
        {"msgActionDelete"_ba, u"5|6|Remove..."_s},
        {"msgActionHelp"_ba, u"6|26|Help..."_s},
        {"msgActionHolComplete"_ba, u"7|34|OK"_s},
        {"msgActionHolCongrat"_ba, u"8|18|Congratulate..."_s},
        {"msgActionHolHelp"_ba, u"9|31|Help..."_s},
    };
    return texts;
}

} // namespace

QString BuiltInMessage(const QByteArray& key)
{
    return builtInTexts().value(key);
}

QString LoadMessage(const QByteArray& key)
{
    if (const TMessageLookup& lookup = installedLookup()) {
        const QString text = lookup(key);
        if (!text.isEmpty()) return text;
    }
    return BuiltInMessage(key);
}

void SetMessageLookup(TMessageLookup lookup)
{
    installedLookup() = std::move(lookup);
}
