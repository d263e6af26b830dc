#pragma once
// One open cube of the store library: the in-memory cube, the hold on its file, and every object
// the library has handed out for it. The core owns those objects and hands them out as references
// that share its own count, so any of them keeps the cube (and its file hold) alive, and one member
// is always the same object. Used by the library's own sources only.

#include "olap/cube_data.h"
#include "olap/k_metadata.h"
#include "runtime/heldfiles.h"

#include <QHash>
#include <map>
#include <memory>
#include <vector>

namespace vt::olap {

class KSession;
class Writeback;

class KCubeCore : public std::enable_shared_from_this<KCubeCore> {
public:
    // Opens and holds a cube file; raises when it is missing or not a cube file.
    static std::shared_ptr<KCubeCore> open(const QString& path);
    // A cube already in memory (an ADO connection's); the file stays held by its opener.
    static std::shared_ptr<KCubeCore> over(std::shared_ptr<const CubeData> data, const QString& path);
    ~KCubeCore();

    const CubeData& data() const { return *data_; }
    const std::shared_ptr<const CubeData>& dataRef() const { return data_; }
    const QString& path() const { return path_; }

    // A reference to an object of this core that keeps the core alive.
    template <class T>
    std::shared_ptr<T> share(T* p) {
        return p ? std::shared_ptr<T>(shared_from_this(), p) : nullptr;
    }

    // The cube's catalog entry (made from the file when the opener gave none).
    KCubeRef cubeEntry();
    void setCubeEntry(const KCubeRef& entry) { entry_ = entry; }

    KSession* session();
    int dimensionCount() const { return static_cast<int>(data_->def.dimensions.size()) + 1; }
    KDimension* dimension(int index);
    KHierarchy* hierarchy(int flat);  // -1: the measures hierarchy
    int levelCount(int flat) const;
    KLevel* level(int flat, int depth);
    KMember* member(const MemberId& id);
    KMember* member(int flat, int index) { return member(MemberId{MemberId::Regular, flat, index}); }
    KMeasure* measure(int index);

    // Position in KSession::dimensions of the dimension of a flat hierarchy (-1: measures, 0).
    int sessionDimensionOf(int flat) const { return flat < 0 ? 0 : data_->hierarchies[flat].dimension + 1; }
    // The flat hierarchies of a dimension given by its position in KSession::dimensions.
    std::vector<int> hierarchiesOf(int sessionDimension) const;
    // A parent-child parent whose own fact rows count (the dimension has non-leaf data).
    bool hasDataMember(int flat, int member) const;
    bool dataMembersVisible(int flat) const;
    // The write-back this cube shows (writeback.h): the one an ADO connection gave, else a server
    // cube's committed entries, read on first use (writeback_store.cpp).
    const Writeback* writeback();
    // The same as it was last read, without reading it or bringing it up to date (null: not read).
    const Writeback* loadedWriteback() const { return writeback_.get(); }
    void setWriteback(std::shared_ptr<Writeback> writeback) { writeback_ = std::move(writeback); }
    // The stored measures that are not hidden, in order.
    std::vector<int> visibleMeasures() const;
    // The members of one depth of a hierarchy, in hierarchy order.
    const std::vector<int>& membersAtDepth(int flat, int depth);

private:
    KCubeCore() = default;
    std::shared_ptr<const CubeData> data_;
    QString path_;
    FileHold hold_;
    KCubeRef entry_;
    std::unique_ptr<KSession> session_;
    std::vector<std::unique_ptr<KDimension>> dimensions_;
    std::map<int, std::unique_ptr<KHierarchy>> hierarchies_;
    std::map<std::pair<int, int>, std::unique_ptr<KLevel>> levels_;
    std::map<std::pair<int, int>, std::vector<int>> depthMembers_;
    std::vector<std::vector<std::unique_ptr<KMember>>> members_;      // [flat][member]
    std::vector<std::vector<std::unique_ptr<KMember>>> dataMembers_;  // [flat][member]
    std::vector<std::unique_ptr<KMember>> measureMembers_;
    std::vector<std::unique_ptr<KMember>> calculatedMembers_;
    std::vector<std::unique_ptr<KMeasure>> measures_;
    std::shared_ptr<Writeback> writeback_;
};

}  // namespace vt::olap
