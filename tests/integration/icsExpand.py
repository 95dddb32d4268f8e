#!/usr/bin/python3
"""Reads an iCalendar file with python3-icalendar and expands every event's recurrence with
python3-dateutil between two local times. Prints one line per occurrence, "UID YYYY-MM-DD HH:MM",
as wall-clock times of the event's own zone (all-day events at 00:00).

Usage: icsExpand.py FILE "YYYY-MM-DD HH:MM" "YYYY-MM-DD HH:MM"
"""
import datetime
import sys

import icalendar
from dateutil import rrule


def naive(value):
    if isinstance(value, datetime.datetime):
        return value.replace(tzinfo=None)
    return datetime.datetime(value.year, value.month, value.day)


def main():
    path, first, last = sys.argv[1:4]
    first = datetime.datetime.strptime(first, "%Y-%m-%d %H:%M")
    last = datetime.datetime.strptime(last, "%Y-%m-%d %H:%M")
    with open(path, "rb") as stream:
        calendar = icalendar.Calendar.from_ical(stream.read())
    for event in calendar.walk("VEVENT"):
        uid = str(event["UID"])
        start = naive(event.decoded("DTSTART"))
        rules = rrule.rruleset()
        if "RRULE" in event:
            text = event["RRULE"].to_ical().decode()
            rules.rrule(rrule.rrulestr(text, dtstart=start))
        else:
            rules.rdate(start)
        extra = event.get("RDATE")
        for dates in (extra if isinstance(extra, list) else [extra] if extra is not None else []):
            for date in dates.dts:
                rules.rdate(naive(date.dt))
        for occurrence in rules.between(first, last, inc=True):
            print(uid, occurrence.strftime("%Y-%m-%d %H:%M"))


if __name__ == "__main__":
    main()
