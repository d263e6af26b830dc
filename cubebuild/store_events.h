#pragma once
// storeEvents: files the metadata store's OnMetaDataCannotFind reports into a cubeMismatches.
// Setting `se` subscribes to that store (and lets go of the one before).

#include "cubebuild/cube_mismatches.h"
#include "olap/k_mdstore.h"

namespace vt {

class storeEvents : public Object {
public:
    storeEvents() : mismatches_(std::make_shared<cubeMismatches>()) {}
    ~storeEvents() override;
    storeEvents(const storeEvents&) = delete;
    storeEvents& operator=(const storeEvents&) = delete;

    CubeMismatchesRef mismatches() const { return mismatches_; }
    void setMismatches(CubeMismatchesRef v) { mismatches_ = std::move(v); }
    olap::KMDStoreRef se() const { return se_; }
    void setSe(const olap::KMDStoreRef& store);

    // The event handler: the name (a name of the form f([A].[B]) cut to [A].[B]) goes to the list
    // that the object type selects.
    void se_OnMetaDataCannotFind(const QString& MDObjName, const QString& MDObjHierarchyName, int32_t MDObjType,
                                 int32_t Index);

private:
    CubeMismatchesRef mismatches_;
    olap::KMDStoreRef se_;
    int handler_ = 0;
};

using StoreEventsRef = std::shared_ptr<storeEvents>;

}  // namespace vt
