/*
 * Keeps one open cube in memory and hands out the objects that describe it. open loads a file and
 * holds it, over wraps data already loaded; both put the core in a shared_ptr, which share and
 * cubeEntry need. The accessors build an object on first request, keep it, and give a raw pointer
 * that share turns into a counted reference. The cube data is not changed here, so a filled slot
 * keeps its object.
 */
#include "olap/k_cube_core.h"

#include "olap/k_connection.h"
#include "olap/k_session.h"
#include "runtime/files.h"

namespace vt::olap {

std::shared_ptr<KCubeCore> KCubeCore::open(const QString& path) {
    const QString resolved = resolvePath(path);
    std::shared_ptr<KCubeCore> core(new KCubeCore());
    core->data_ = CubeData::load(resolved);
    core->path_ = resolved;
    // Taken after the load, so a file that cannot be loaded raises before it is held. The hold
    // ends with the core.
    core->hold_ = FileHold(resolved);
    return core;
}

std::shared_ptr<KCubeCore> KCubeCore::over(std::shared_ptr<const CubeData> data, const QString& path) {
    std::shared_ptr<KCubeCore> core(new KCubeCore());
    core->data_ = std::move(data);
    core->path_ = path;
    return core;
}

// Defined here because the header only forward-declares KSession, whose unique_ptr needs the full
// type to destroy it.
KCubeCore::~KCubeCore() = default;

KCubeRef KCubeCore::cubeEntry() {
    if (!entry_) {
        KCube::Info info;
        info.name = data_->def.name;
        info.catalogName = data_->def.name;
        info.description = data_->info.description;
        info.created = data_->info.created;
        info.updated = data_->info.updated;
        info.updatedBy = data_->info.updatedBy;
        info.path = path_;
        entry_ = std::make_shared<KCube>(info);
        // The entry keeps the core weakly, so storing it in entry_ makes no cycle. With the core
        // adopted, the entry's session() comes back to this cube without loading the file again.
        entry_->adoptCore(shared_from_this());
    }
    return entry_;
}

KSession* KCubeCore::session() {
    if (!session_) session_ = std::make_unique<KSession>(this);
    return session_.get();
}

KDimension* KCubeCore::dimension(int index) {
    if (index < 0 || index >= dimensionCount()) return nullptr;
    if (dimensions_.empty()) dimensions_.resize(dimensionCount());
    auto& d = dimensions_[index];
    if (!d) d = std::make_unique<KDimension>(this, index);
    return d.get();
}

KHierarchy* KCubeCore::hierarchy(int flat) {
    // Checked before the map lookup, since operator[] would add a slot for a bad index. A map also
    // takes -1, the measures, as a key.
    if (flat < -1 || flat >= static_cast<int>(data_->hierarchies.size())) return nullptr;
    auto& h = hierarchies_[flat];
    if (!h) h = std::make_unique<KHierarchy>(this, flat);
    return h.get();
}

int KCubeCore::levelCount(int flat) const {
    if (flat < 0) return 1;
    return static_cast<int>(data_->hierarchyDef(flat).levels.size());
}

KLevel* KCubeCore::level(int flat, int depth) {
    if (depth < 0 || depth >= levelCount(flat)) return nullptr;
    auto& l = levels_[{flat, depth}];
    if (!l) l = std::make_unique<KLevel>(this, flat, depth);
    return l.get();
}

KMember* KCubeCore::member(const MemberId& id) {
    std::vector<std::unique_ptr<KMember>>* list = nullptr;
    int size = 0;
    switch (id.kind) {
    case MemberId::Regular:
    case MemberId::Data: {
        if (id.hierarchy < 0 || id.hierarchy >= static_cast<int>(data_->hierarchies.size())) return nullptr;
        auto& all = id.kind == MemberId::Regular ? members_ : dataMembers_;
        if (all.empty()) all.resize(data_->hierarchies.size());
        list = &all[id.hierarchy];
        size = static_cast<int>(data_->hierarchies[id.hierarchy].members.size());
        // The range test comes first so that hasDataMember is not asked about a bad index, which
        // the common check below turns into null.
        if (id.kind == MemberId::Data && id.index >= 0 && id.index < size && !hasDataMember(id.hierarchy, id.index))
            return nullptr;
        break;
    }
    case MemberId::Measure:
        list = &measureMembers_;
        size = static_cast<int>(data_->def.measures.size());
        break;
    case MemberId::Calculated:
        list = &calculatedMembers_;
        size = static_cast<int>(data_->def.calculatedMembers.size());
        break;
    }
    if (id.index < 0 || id.index >= size) return nullptr;
    if (static_cast<int>(list->size()) < size) list->resize(size);
    auto& m = (*list)[id.index];
    if (!m) {
        MemberId stored = id;
        // These two lists go by index alone, so the hierarchy is set to -1; otherwise the one
        // object would carry whatever hierarchy its first caller passed.
        if (id.kind == MemberId::Measure || id.kind == MemberId::Calculated) stored.hierarchy = -1;
        m = std::make_unique<KMember>(this, stored);
    }
    return m.get();
}

KMeasure* KCubeCore::measure(int index) {
    const int n = static_cast<int>(data_->def.measures.size());
    if (index < 0 || index >= n) return nullptr;
    if (static_cast<int>(measures_.size()) < n) measures_.resize(n);
    auto& m = measures_[index];
    if (!m) m = std::make_unique<KMeasure>(this, index);
    return m.get();
}

std::vector<int> KCubeCore::hierarchiesOf(int sessionDimension) const {
    std::vector<int> out;
    if (sessionDimension == 0) {
        out.push_back(-1);
        return out;
    }
    // Position 0 is the measures, so the cube's own dimensions are shifted by one: position 2
    // collects the hierarchies whose dimension is 1.
    for (size_t i = 0; i < data_->hierarchies.size(); ++i)
        if (data_->hierarchies[i].dimension == sessionDimension - 1) out.push_back(static_cast<int>(i));
    return out;
}

bool KCubeCore::hasDataMember(int flat, int member) const { return data_->hasDataMember(flat, member); }

bool KCubeCore::dataMembersVisible(int flat) const {
    return flat >= 0 && data_->dimensionOf(flat).membersWithData == NonLeafMembersVisible;
}

std::vector<int> KCubeCore::visibleMeasures() const {
    std::vector<int> out;
    // Gives indexes into the full measure list, as measure() takes them: of three with the second
    // hidden, {0, 2}.
    for (size_t i = 0; i < data_->def.measures.size(); ++i)
        if (!data_->def.measures[i].hidden) out.push_back(static_cast<int>(i));
    return out;
}

const std::vector<int>& KCubeCore::membersAtDepth(int flat, int depth) {
    // The returned reference stays good when other depths are added later, because map nodes do
    // not move.
    auto it = depthMembers_.find({flat, depth});
    if (it != depthMembers_.end()) return it->second;
    // Gone through in the array of depths, not the members' records (twenty times its size).
    std::vector<int> out;
    // Depths 0, 1, 2, 2, 1 give {1, 4} for depth 1.
    const auto& depths = data_->depths(flat);
    out.reserve(size_t(data_->membersAtDepth(flat, depth)));
    for (size_t m = 0; m < depths.size(); ++m)
        if (depths[m] == depth) out.push_back(static_cast<int>(m));
    return depthMembers_.emplace(std::make_pair(flat, depth), std::move(out)).first->second;
}

}  // namespace vt::olap
