#pragma once
// ISerialize: the one-method interface of every class the cube archive stores. Its Serialize
// writes the object's record through the archive while the archive is saving and reads the same
// record back while it is restoring (asking CArchive::IsSaving where the two differ), so one
// procedure keeps both directions in step.

namespace vt {

class CArchive;

class ISerialize {
public:
    virtual ~ISerialize() = default;
    virtual void Serialize(CArchive& ar) {}
};

}  // namespace vt
