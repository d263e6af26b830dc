#pragma once
// The mark a load leaves in the cube's fact database while the local cube file is older than the
// rows the load committed. The load writes it in the transaction that commits its rows, and
// removes it once the cube file has been rebuilt from them; a load stopped in between (killed, or
// the rebuild failed) leaves it. Every tool that opens a cube finishes that work first
// (finishPendingRebuilds: the add-in before it starts a tool, data entry before it connects, the
// data load wizard when a cube is chosen). When the load also changed the cube's structure (new
// members), the mark holds the cube's definition, which reaches the store only after the commit.
//
//   FactWriter w; ... w.begin(); ... w.markRebuild(definition); w.commit();
//   ... rebuild the cube file ...; clearRebuildMark(vtfPath);
//   for (const PendingRebuild& p : finishPendingRebuilds(storePath))
//       if (!p.error.isEmpty()) tell(p.cubeName, p.error);

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace vt {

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

// A cube whose fact database carried the mark.
struct PendingRebuild {
    QString cubeName;
    QString error;  // what stopped the rebuild; empty when the cube is up to date now
};

// Finishes the work a stopped load left for one cube of the store (its files beside the store
// file): the definition the mark holds goes into the store, the local cube file is rebuilt from the
// fact database, and the mark goes. Nothing when there is no mark, or when the cube's files are in
// use (whoever holds them is at work on the cube; the next open finishes it): then nothing.
std::optional<PendingRebuild> finishPendingRebuild(const QString& storePath, const QString& cubeName);
// The same for every cube of the store; the cubes that carried a mark.
std::vector<PendingRebuild> finishPendingRebuilds(const QString& storePath);

}  // namespace vt
