#pragma once
// The mark a load leaves in the cube's fact database while the local cube file is older than the
// rows the load committed. The load writes it in the transaction that commits its rows, and
// removes it once the cube file has been rebuilt from them; a load stopped in between (killed, or
// the rebuild failed) leaves it, and the next open of the cube in the wizard finishes the work.
// When the load also changed the cube's structure (new members), the mark holds the cube's
// definition, which reaches the store only after the commit.
//
//   FactWriter w; ... w.begin(); ... w.markRebuild(definition); w.commit();
//   ... rebuild the cube file ...; clearRebuildMark(vtfPath);
//   const RebuildMark m = readRebuildMark(vtfPath);
//   if (m.pending) ... store m.definition when there is one, rebuild, clearRebuildMark ...

#include <QByteArray>
#include <QString>

namespace vt::dataimport {

// The table that holds the mark: one row, the cube's definition (base64 text) or an empty text.
inline const QString kRebuildMarkTable = QStringLiteral("dlRebuildPending");

struct RebuildMark {
    bool pending = false;
    QByteArray definition;  // the cube archive to store first; empty when the structure is unchanged
};

// The mark of a fact database; no mark when there is none or the file cannot be read.
RebuildMark readRebuildMark(const QString& vtfPath);
// Removes the mark (the table goes with it); false when the file could not be changed, and the
// mark stays for the next open.
bool clearRebuildMark(const QString& vtfPath);

}  // namespace vt::dataimport
