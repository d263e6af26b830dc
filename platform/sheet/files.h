#pragma once
// How workbooks reach files. The layer itself opens empty (zero-length) files; reading and
// writing workbook packages is the job of a file format installed on the application.

#include <QString>

namespace vt::sheet {

class Workbook;

class WorkbookFileFormat {
public:
    virtual ~WorkbookFileFormat() = default;
    // Fills a new workbook (no sheets yet) from a file; raises 1004 when the content is not a
    // workbook it can read.
    virtual void read(Workbook& workbook, const QString& path) = 0;
    // Writes the workbook to path; raises on failure, leaving any file that was there intact.
    virtual void write(Workbook& workbook, const QString& path) = 0;
};

}  // namespace vt::sheet
