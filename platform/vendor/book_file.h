#pragma once
// The briefing book file of the viewer (KProClarity): our own XML, whatever the file's extension
// (".ka3" is only a name). It names the cube (the cube file, catalog and cube) and holds each page
// as the details of its command, so that a reopened book shows the same grids:
//
//   <BriefingBook version="1" cubeFile="/apps/Sales.cub" catalog="Sales" cube="Sales">
//     <Page name="Page 1"><Query cube="Sales" catalog="Sales"><Axis number="0"><Dimension
//       uniqueName="[Accounts]"><Member uniqueName="[Accounts].[Assets]"/></Dimension></Axis>...
//     </Query></Page>
//   </BriefingBook>

#include "olap/k_command.h"

#include <QString>
#include <vector>

namespace vt::vendor {

struct BookPage {
    QString name;
    olap::KCommandRef command;
};

struct BookFile {
    QString cubeFile, catalog, cube;
    struct Axis {
        int number = 0;
        std::vector<std::pair<QString, QStringList>> dimensions;  // unique name, member unique names
    };
    struct Page {
        QString name;
        std::vector<Axis> axes;
    };
    std::vector<Page> pages;
};

// Writes the book beside the target and renames it over it once complete; raises on failure.
void writeBookFile(const QString& path, const QString& cubeFile, const QString& catalog, const QString& cube,
                   const std::vector<BookPage>& pages);
// Raises 53 for a missing file and the library's failure for one that is not a briefing book.
BookFile readBookFile(const QString& path);
// A command on the session laid out as the page says; dimensions and members the cube no longer
// has are passed over.
olap::KCommandRef commandOf(const olap::KSessionRef& session, const BookFile::Page& page);

}  // namespace vt::vendor
