"""Prints the public holidays that python3-holidays (Debian's package) knows, as JSON.

Usage: holidayReference.py FIRST_YEAR LAST_YEAR COUNTRY...
COUNTRY is a class name of the package (France, Germany, Italy, Russia, Ukraine,
UnitedKingdom, UnitedStates). The output maps each country to a list of
{"date": "YYYY-MM-DD", "name": "..."} objects, one per holiday assignment the package makes
(it joins the names of holidays that share a day, so the assignments are recorded one by
one instead of reading the joined names back). Days outside the years asked for are left out.
"""

import json
import sys

import holidays


def collect(country_class, years):
    recorded = []

    class Recording(country_class):
        def __setitem__(self, key, value):
            recorded.append((key, value))
            super().__setitem__(key, value)

    Recording(years=list(years), expand=False)
    seen = set()
    result = []
    for day, name in recorded:
        if day.year not in years or (day, name) in seen:
            continue
        seen.add((day, name))
        result.append({"date": day.isoformat(), "name": name})
    result.sort(key=lambda item: (item["date"], item["name"]))
    return result


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    first, last = int(argv[1]), int(argv[2])
    years = set(range(first, last + 1))
    output = {"version": holidays.__version__}
    for name in argv[3:]:
        country_class = getattr(holidays, name, None)
        if country_class is None:
            sys.stderr.write("unknown country: %s\n" % name)
            return 2
        output[name] = collect(country_class, years)
    json.dump(output, sys.stdout, ensure_ascii=False, indent=1)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
