#pragma once
// The item types of an application store (eFileType) with the caption, file extension and import
// filter of each type. Every user of the store passes one of these values as the item type; types
// 3 to 6 are pointer items whose content names a workbook or book file.
//
// Header only: users of the type numbers need not link the store item list.
//
//   store.itemCount(storePath, vt::ftype_models);
//   vt::fileTypeCaption(vt::FTYPE_AUDIT_TRAILS);     // "Audit Trails"

#include <QString>
#include <cstdint>

namespace vt {

enum eFileType : int32_t {
    FTYPE_TEMPLATE = 0,
    ftype_models = 1,
    FTYPE_DATA_LOADING = 2,
    FTYPE_DATA_ENTRY = 3,
    FTYPE_REPORTS = 4,
    FTYPE_PIVOT_TABLES = 5,
    FTYPE_BRIEFING_BOOKS = 6,
    FTYPE_APPLICATIONS = 7,
    FTYPE_GENERAL = 8,
    FTYPE_GRAPHICS = 9,
    FTYPE_AUDIT_TRAILS = 10,
};

// The number of item types (0 to 10).
constexpr int kFileTypeCount = 11;

struct FileTypeInfo {
    const char* caption;
    const char* extension;     // "" when the type has none
    const char* importFilter;  // the organizer's import filter text, "" when none
};

// The type's caption, extension and import filter; all empty for a number that is no type.
inline FileTypeInfo fileTypeInfo(int32_t type) {
    static constexpr FileTypeInfo table[kFileTypeCount] = {
        {"Templates", ".vtt", "VTT:"},
        {"Cubes", ".vtc", "VTC:"},
        {"Data Loading Profiles", ".vtd", "VTD:"},
        {"Data Entry Views", ".xls", "XLS:"},
        {"Reports", ".xls", "XLS:"},
        {"Pivot Tables", ".xls", "XLS"},
        {"Briefing Books", ".ka3", "KA3:"},
        {"Applications", ".vts", "VTS:"},
        {"General", "", ""},
        {"Graphics", "", "BMP:JPG:PCX:GIF"},
        {"Audit Trails", ".txt", "TXT:"},
    };
    if (type < 0 || type >= kFileTypeCount) return {"", "", ""};
    return table[type];
}

inline QString fileTypeCaption(int32_t type) { return QString::fromLatin1(fileTypeInfo(type).caption); }
inline QString fileTypeExtension(int32_t type) { return QString::fromLatin1(fileTypeInfo(type).extension); }
inline QString fileTypeImportFilter(int32_t type) { return QString::fromLatin1(fileTypeInfo(type).importFilter); }

}  // namespace vt
