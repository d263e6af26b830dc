#pragma once
// A double written whole in its header, in a namespace the program shares: compiled into a program,
// its members are the program's own weak symbols and no test library holds them. The check of the
// shipped programs must find it by its name all the same (host/tests/shipped_check_probe.cpp,
// scripts/tests/check_shipped_test.sh).

#include <QString>

namespace vt::olap {

class InlineServerDouble {
public:
    explicit InlineServerDouble(QString name) : name_(std::move(name)) {}
    QString answer(const QString& question) const { return name_ + QStringLiteral(": ") + question; }

private:
    QString name_;
};

}  // namespace vt::olap
