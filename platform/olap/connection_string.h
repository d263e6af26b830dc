#pragma once
// Connection strings: properties "key=value" separated by ";". Keys compare without regard to case
// and may hold blanks ("DATA SOURCE"); blanks, CR and LF around keys and values are ignored. A value
// runs to the next ";" (line breaks included), or is enclosed in double quotes ("" for one quote) or
// single quotes ('' for one), and a quoted value is kept exactly, blanks included. A leading "OLEDB;"
// is skipped.
//
//   ConnectionString cs = ConnectionString::parse("Provider=MSOLAP.2;Data Source=/a/Sales.cub");
//   cs.value("data source");   // "/a/Sales.cub"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace vt::olap {

class ConnectionString {
public:
    // Raises the layer's error for a text that is not a connection string (a property without
    // "=", an unclosed quote, text after a closing quote).
    static ConnectionString parse(const QString& text);

    bool contains(const QString& key) const;
    // The value of a key (the last one when a key is given twice); a null string when absent.
    QString value(const QString& key) const;
    // Keys in the order they were given, as written (trimmed).
    QStringList keys() const;

private:
    std::vector<std::pair<QString, QString>> properties_;
};

// The value as it must be written after "key=" so that it reads back unchanged: as it is, or in
// double quotes with inner double quotes doubled when it holds ";", a double quote, starts with a
// single quote or has blanks or line breaks at either end.
QString connectionValue(const QString& value);

}  // namespace vt::olap
