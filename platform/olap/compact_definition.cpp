/*
 * Turns a cube's definition into one sealed block of bytes and back. Writing puts the structure
 * first, with its length in front, then each hierarchy's members, and seals the whole. Reading
 * opens the seal and rebuilds the structure, whose levels then serve to check and fill the
 * members, so that order matters. No description of the layout is shared: the writing and reading
 * functions must name the same fields in the same order and widths. A failed check gives null and
 * drops the half-filled cube.
 */
#include "olap/compact_definition.h"

#include "olap/compact_form.h"
#include "olap/large_array.h"
#include "olap/text_block.h"

#include <QDataStream>
#include <QIODevice>
#include <cstring>
#include <limits>

namespace vt::olap {

namespace {

// The layout (compact_form.h): the mark, the version, the body's length and its digest, then the
// body: the cube's structure (QDataStream), then per hierarchy its member count, the members'
// parents and depths as arrays of 32-bit numbers, and their keys, names and property values as
// texts in UTF-16 (a length, -1 for a null text, then the characters).
constexpr char kMark[8] = {'V', 'T', 'C', 'D', 'E', 'F', '\r', '\n'};
// Raise this whenever the fields written below change in order, width or number, so that copies in
// the earlier layout are refused instead of misread.
constexpr uint32_t kVersion = 1;

QByteArray structureOf(const CubeData& cube) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // The stream version is fixed so that texts and times are encoded alike whatever Qt release
    // runs; readStructure must set the same one.
    s.setVersion(QDataStream::Qt_6_0);
    const CubeInfo& i = cube.info;
    s << i.createCube << i.insertInto << i.created << i.updated << i.updatedBy << i.description << i.writeEnabled;
    const CubeDef& d = cube.def;
    s << d.name << quint32(d.dimensions.size());
    for (const DimensionDef& dim : d.dimensions) {
        s << dim.name << qint32(dim.dimensionType) << dim.parentChild << qint32(dim.membersWithData) << dim.dataMemberCaptionTemplate
          << qint32(dim.options) << dim.hasNamedHierarchies << quint32(dim.hierarchies.size());
        for (const HierarchyDef& h : dim.hierarchies) {
            s << h.name << quint32(h.levels.size());
            for (const LevelDef& l : h.levels) {
                s << l.name << qint32(l.levelType) << qint32(l.options) << l.sortProperty << qint32(l.hideRule) << qint32(l.rootRule)
                  << quint32(l.properties.size());
                for (const PropertyDef& p : l.properties) s << p.name << p.caption;
            }
        }
    }
    s << quint32(d.measures.size());
    for (const MeasureDef& m : d.measures) s << m.name << qint32(m.function) << m.format << m.dataType << m.hidden;
    s << quint32(d.calculatedMembers.size());
    for (const CalculatedMemberDef& c : d.calculatedMembers) s << c.name << c.dimension << c.expression;
    s << quint32(d.cellCalculations.size());
    for (const CellCalculationDef& c : d.cellCalculations) s << c.name << c.forSet << c.formula << c.condition;
    // Only the pair of indexes goes into the stream; the members follow outside it, in this same
    // order of hierarchies.
    s << quint32(cube.hierarchies.size());
    for (const HierarchyData& h : cube.hierarchies) s << qint32(h.dimension) << qint32(h.hierarchy);
    return out;
}

// A count read from the stream, refused when it is more than what is left could hold.
bool count(QDataStream& s, quint32& n, qsizetype left) {
    // Every element takes at least one byte, so a structure of 5,000 bytes refuses a count of
    // 5,001 before resize can ask for billions of elements. Callers pass the size of the whole
    // structure, not of the bytes still unread.
    s >> n;
    return s.status() == QDataStream::Ok && qsizetype(n) <= left;
}

bool readStructure(const QByteArray& bytes, CubeData& cube) {
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    const qsizetype left = bytes.size();
    CubeInfo& i = cube.info;
    s >> i.createCube >> i.insertInto >> i.created >> i.updated >> i.updatedBy >> i.description >> i.writeEnabled;
    CubeDef& d = cube.def;
    quint32 n = 0;
    s >> d.name;
    if (!count(s, n, left)) return false;
    d.dimensions.resize(n);
    for (DimensionDef& dim : d.dimensions) {
        qint32 type = 0, withData = 0, options = 0;
        s >> dim.name >> type >> dim.parentChild >> withData >> dim.dataMemberCaptionTemplate >> options >> dim.hasNamedHierarchies;
        dim.dimensionType = type;
        dim.membersWithData = withData;
        dim.options = options;
        if (!count(s, n, left)) return false;
        dim.hierarchies.resize(n);
        for (HierarchyDef& h : dim.hierarchies) {
            s >> h.name;
            if (!count(s, n, left)) return false;
            h.levels.resize(n);
            for (LevelDef& l : h.levels) {
                qint32 levelType = 0, levelOptions = 0, hide = 0, root = 0;
                s >> l.name >> levelType >> levelOptions >> l.sortProperty >> hide >> root;
                l.levelType = levelType;
                l.options = levelOptions;
                l.hideRule = hide;
                l.rootRule = root;
                if (!count(s, n, left)) return false;
                l.properties.resize(n);
                for (PropertyDef& p : l.properties) s >> p.name >> p.caption;
            }
        }
    }
    if (!count(s, n, left)) return false;
    d.measures.resize(n);
    for (MeasureDef& m : d.measures) {
        qint32 function = 0;
        s >> m.name >> function >> m.format >> m.dataType >> m.hidden;
        m.function = static_cast<AggregateFunction>(function);
    }
    if (!count(s, n, left)) return false;
    d.calculatedMembers.resize(n);
    for (CalculatedMemberDef& c : d.calculatedMembers) s >> c.name >> c.dimension >> c.expression;
    if (!count(s, n, left)) return false;
    d.cellCalculations.resize(n);
    for (CellCalculationDef& c : d.cellCalculations) s >> c.name >> c.forSet >> c.formula >> c.condition;
    if (!count(s, n, left)) return false;
    cube.hierarchies.resize(n);
    for (HierarchyData& h : cube.hierarchies) {
        qint32 dim = 0, hier = 0;
        s >> dim >> hier;
        // The dimension is tested before it indexes d.dimensions, and the pair must hold because
        // hierarchyDef later finds the levels by it.
        if (dim < 0 || dim >= qint32(d.dimensions.size()) || hier < 0 || hier >= qint32(d.dimensions[dim].hierarchies.size())) return false;
        h.dimension = dim;
        h.hierarchy = hier;
    }
    // A failed stream keeps its status, so this one test also covers the reads above that were not
    // checked one by one; bytes left over are refused too.
    return s.status() == QDataStream::Ok && s.atEnd();
}

}  // namespace

QByteArray compactDefinition(const CubeData& cube) {
    QByteArray body;
    const QByteArray structure = structureOf(cube);
    putValue<int64_t>(body, structure.size());
    body.append(structure);
    for (const HierarchyData& h : cube.hierarchies) {
        const int32_t n = static_cast<int32_t>(h.members.size());
        putValue<int32_t>(body, n);
        // Parents and depths go as whole arrays ahead of the texts, so the reader can count all
        // property values before it reads the first text.
        for (const MemberData& m : h.members) putValue<int32_t>(body, m.parent);
        for (const MemberData& m : h.members) putValue<int32_t>(body, m.depth);
        for (int32_t m = 0; m < n; ++m) {
            putText(body, h.members[size_t(m)].key);
            putText(body, h.members[size_t(m)].name);
            const std::span<const QString> properties = h.properties(m);
            putValue<int32_t>(body, static_cast<int32_t>(properties.size()));
            for (const QString& p : properties) putText(body, p);
        }
    }
    return sealCompact(kMark, kVersion, body);
}

std::shared_ptr<CubeData> readCompactDefinition(const QByteArray& bytes) {
    const std::optional<QByteArrayView> opened = openCompact(bytes, kMark, kVersion);
    if (!opened) return nullptr;
    const char* body = opened->data();
    const qsizetype length = opened->size();

    auto cube = std::make_shared<CubeData>();
    CompactCursor c(body, length);
    const int64_t structureLength = c.take<int64_t>();
    // The length is held against the body before it is narrowed and skipped, so the structure's
    // stream cannot run into the members.
    if (!c.ok() || structureLength < 0 || structureLength > length) return nullptr;
    const char* structure = c.at();
    c.skip(qsizetype(structureLength));
    if (!c.ok() || !readStructure(QByteArray::fromRawData(structure, qsizetype(structureLength)), *cube)) return nullptr;

    // The members' texts in blocks they share: at most half the bytes left are characters, and
    // each has a length of four bytes before it (a '\0' after it in the block).
    const qsizetype left = length - (c.at() - body);
    // With 100 bytes left this gives 50 + 25 = 75 places: one text of 48 characters fills 4 + 96
    // bytes and needs 49, while 25 empty texts need at most 25.
    TextBlock texts(left / 2 + left / 4);
    c.keepTextsIn(&texts);
    CompactCursor::Int32s parents, depths;
    for (size_t hi = 0; hi < cube->hierarchies.size(); ++hi) {
        HierarchyData& h = cube->hierarchies[hi];
        const auto& levels = cube->hierarchyDef(static_cast<int>(hi)).levels;
        const int32_t n = c.take<int32_t>();
        if (!c.ok() || !c.array(parents, n) || !c.array(depths, n)) return nullptr;
        resizeLarge(h.members, size_t(n));
        // Every member has as many property values as its level has properties (checked below).
        size_t values = 0;
        // Depths are checked here because they index the levels at once. With no properties on
        // level 0 and three on level 1, one member above four others gives 12 values.
        for (int32_t m = 0; m < n; ++m) {
            if (depths[size_t(m)] < 0 || depths[size_t(m)] >= static_cast<int>(levels.size())) return nullptr;
            values += levels[size_t(depths[size_t(m)])].properties.size();
        }
        h.propertyValues.reserve(values);
        prepareLargeArray(h.propertyValues.data(), values * sizeof(QString));
        // The children are made from the parents when the cube is prepared.
        for (int32_t m = 0; m < n; ++m) {
            MemberData& md = h.members[size_t(m)];
            md.parent = parents[size_t(m)];
            md.depth = depths[size_t(m)];
            // A parent must come before its children, which rules out cycles: member 0 can only
            // have -1, member 5 anything from -1 to 4. A cube whose members are not in that order
            // does not read back.
            if (md.parent < -1 || md.parent >= m || md.depth < 0 || md.depth >= static_cast<int>(levels.size())) return nullptr;
            md.key = c.text();
            md.name = c.textLike(md.key);
            const int32_t properties = c.take<int32_t>();
            // The stored count must equal the level's, which keeps the values added within the
            // total reserved above.
            if (!c.ok() || properties != static_cast<int32_t>(levels[size_t(md.depth)].properties.size())) return nullptr;
            for (QString& p : h.addProperties(m, properties)) p = c.text();
            if (!c.ok()) return nullptr;
            // Roots are not stored; they are gathered here in member order.
            if (md.parent < 0) h.roots.push_back(m);
        }
    }
    if (!c.atEnd()) return nullptr;
    // Even without facts there is one empty list per hierarchy and two per measure, so indexing by
    // either stays valid. These are in place before prepare, which runs last because it needs the
    // finished parents.
    cube->factMembers.assign(cube->hierarchies.size(), {});
    cube->factValues.assign(cube->def.measures.size(), {});
    cube->factPresent.assign(cube->def.measures.size(), {});
    cube->prepare();
    return cube;
}

}  // namespace vt::olap
