/*
 * Turns a metadata store's reports of objects it cannot find into names on mismatch lists, chosen
 * by object type. One subscription is held at a time: setting a store removes the former handler
 * before adding the new one.
 */
#include "cubebuild/store_events.h"

namespace vt {

storeEvents::~storeEvents() {
    // The handler captures this object, so it must not outlive it.
    if (se_) se_->removeHandler(handler_);
}

void storeEvents::setSe(const olap::KMDStoreRef& store) {
    if (se_) se_->removeHandler(handler_);
    se_ = store;
    handler_ = 0;
    if (se_)
        handler_ = se_->onMetaDataCannotFind([this](const olap::KMDStore::CannotFind& e) {
            se_OnMetaDataCannotFind(e.name, e.hierarchyName, e.type, e.index);
        });
}

void storeEvents::se_OnMetaDataCannotFind(const QString& MDObjName, const QString& MDObjHierarchyName, int32_t MDObjType,
                                          int32_t Index) {
    QString name = MDObjName;
    const int at = name.indexOf(QStringLiteral("(["));
    // For f([A].[B]) the match is at 1, mid(2) gives [A].[B]) and chopped(1) drops the closing
    // parenthesis.
    if (at >= 0) name = name.mid(at + 1).chopped(1);
    TextList* list = nullptr;
    switch (MDObjType) {
    case olap::mdMember: list = &mismatches_->members(); break;
    case olap::mdLevel: list = &mismatches_->levels(); break;
    case olap::mdDimension: list = &mismatches_->dimensions(); break;
    case olap::mdHierarchy: return;
    case olap::mdUndefined:
    case olap::mdCube:
    case olap::mdSchema:
    case olap::mdSource:
    case olap::mdCatalog:
    case olap::mdServer:
    case olap::mdProvider:
    case olap::mdCount: list = &mismatches_->others(); break;
    default: return;
    }
    list->add(name);
}

}  // namespace vt
