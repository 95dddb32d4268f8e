#pragma once
// What the update dialog shows, decided without widgets: the component rows with their files and
// sizes, and the change history of a component newer than the program's build.

#include "data/unitMultiOptions.h"

#include <QList>
#include <QString>

struct TUpdateFileRow {
    QString Caption;
    qint64 Size = -1; // -1: the stored size is not a number
};

struct TUpdateComponentRow {
    TOptionsList* Section = nullptr; // the first section of the shared row for undescribed ones
    QString Caption;
    qint64 Size = 0;
    bool Checkable = false; // optional component
    bool Checked = false;
    QList<TUpdateFileRow> Files;
};

// The components of index in order; sections without a description share one row captioned
// generalCaption. Captions are UTF-8 (ANSI when not valid UTF-8), at most 255 characters.
QList<TUpdateComponentRow> UpdateComponentRows(TMultiOptions& index, const QString& language, bool updateOptional,
                                               const QString& generalCaption);
// The HTML of the parts of "Changes_<language>" (else "Changes") whose name is a number above
// build, in their order; empty when build is not a number of 0 or more.
QString UpdateChangesHtml(const TOptionsList& section, const QString& language, const QString& build);
// "Checked" of every optional section: from checkedSections (the sections whose rows are checked).
void ApplyUpdateChoices(TMultiOptions& index, const QList<const TOptionsList*>& checkedSections);
// A text from the index: UTF-8 when valid, else the ANSI code page.
QString IndexText(const QByteArray& bytes);
