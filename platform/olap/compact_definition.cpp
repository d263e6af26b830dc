#include "olap/compact_definition.h"

#include <QDataStream>
#include <QIODevice>
#include <cstring>
#include <limits>

namespace vt::olap {

namespace {

// The layout: the mark, the version, the body's length and its digest, then the body: the cube's
// structure (QDataStream), then per hierarchy its member count, the members' parents and depths
// as arrays of 32-bit numbers, and their keys, names and property values as texts in UTF-16 (a
// length, -1 for a null text, then the characters).
constexpr char kMark[8] = {'V', 'T', 'C', 'D', 'E', 'F', '\r', '\n'};
constexpr uint32_t kVersion = 1;
constexpr qsizetype kHeader = 8 + 4 + 4 + 8 + 8;

// A digest that tells a damaged copy from a whole one (not a defence against a forger: the file is
// the account's own): four lanes of multiply and rotate over 64-bit words.
uint64_t digestOf(const char* p, size_t n) {
    constexpr uint64_t k1 = 0x9E3779B185EBCA87ull, k2 = 0xC2B2AE3D27D4EB4Full;
    uint64_t lane[4] = {k1, k2, k1 ^ k2, k1 + k2};
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int l = 0; l < 4; ++l) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * l, 8);
            lane[l] = (lane[l] ^ (w * k2));
            lane[l] = ((lane[l] << 31) | (lane[l] >> 33)) * k1;
        }
    uint64_t h = n * k1;
    for (int l = 0; l < 4; ++l) h = ((h ^ lane[l]) * k2) + (h >> 29);
    for (; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * k1;
    return h ^ (h >> 32);
}

template <typename T>
void put(QByteArray& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void putText(QByteArray& out, const QString& s) {
    put<int32_t>(out, s.isNull() ? -1 : static_cast<int32_t>(s.size()));
    out.append(reinterpret_cast<const char*>(s.constData()), s.size() * qsizetype(sizeof(QChar)));
}

// Reads what `compactDefinition` wrote; every read checked against the end.
class Cursor {
public:
    Cursor(const char* p, qsizetype n) : p_(p), end_(p + n) {}
    bool ok() const { return ok_; }
    template <typename T>
    T take() {
        T v{};
        if (end_ - p_ < qsizetype(sizeof v)) {
            ok_ = false;
            return v;
        }
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return v;
    }
    bool array(std::vector<int32_t>& out, qsizetype n) {
        if (n < 0 || (end_ - p_) / 4 < n) return ok_ = false;
        out.resize(n);
        if (n) std::memcpy(out.data(), p_, size_t(n) * 4);
        p_ += n * 4;
        return true;
    }
    QString text() {
        const int32_t n = take<int32_t>();
        if (!ok_ || n < -1 || (end_ - p_) / 2 < n) {
            ok_ = false;
            return QString();
        }
        if (n < 0) return QString();
        QString s(n, Qt::Uninitialized);
        std::memcpy(s.data(), p_, size_t(n) * 2);
        p_ += qsizetype(n) * 2;
        return s;
    }
    const char* at() const { return p_; }
    void skip(qsizetype n) {
        if (n < 0 || end_ - p_ < n) ok_ = false;
        else p_ += n;
    }
    bool atEnd() const { return p_ == end_; }

private:
    const char* p_;
    const char* end_;
    bool ok_ = true;
};

QByteArray structureOf(const CubeData& cube) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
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
    s << quint32(cube.hierarchies.size());
    for (const HierarchyData& h : cube.hierarchies) s << qint32(h.dimension) << qint32(h.hierarchy);
    return out;
}

// A count read from the stream, refused when it is more than what is left could hold.
bool count(QDataStream& s, quint32& n, qsizetype left) {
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
        if (dim < 0 || dim >= qint32(d.dimensions.size()) || hier < 0 || hier >= qint32(d.dimensions[dim].hierarchies.size())) return false;
        h.dimension = dim;
        h.hierarchy = hier;
    }
    return s.status() == QDataStream::Ok && s.atEnd();
}

}  // namespace

QByteArray compactDefinition(const CubeData& cube) {
    QByteArray body;
    const QByteArray structure = structureOf(cube);
    put<int64_t>(body, structure.size());
    body.append(structure);
    for (const HierarchyData& h : cube.hierarchies) {
        const int32_t n = static_cast<int32_t>(h.members.size());
        put<int32_t>(body, n);
        for (const MemberData& m : h.members) put<int32_t>(body, m.parent);
        for (const MemberData& m : h.members) put<int32_t>(body, m.depth);
        for (const MemberData& m : h.members) {
            putText(body, m.key);
            putText(body, m.name);
            put<int32_t>(body, static_cast<int32_t>(m.properties.size()));
            for (const QString& p : m.properties) putText(body, p);
        }
    }
    QByteArray out;
    out.reserve(kHeader + body.size());
    out.append(kMark, sizeof kMark);
    put<uint32_t>(out, kVersion);
    put<uint32_t>(out, 0);
    put<uint64_t>(out, static_cast<uint64_t>(body.size()));
    put<uint64_t>(out, digestOf(body.constData(), size_t(body.size())));
    out.append(body);
    return out;
}

std::shared_ptr<CubeData> readCompactDefinition(const QByteArray& bytes) {
    if (bytes.size() < kHeader || std::memcmp(bytes.constData(), kMark, sizeof kMark) != 0) return nullptr;
    Cursor head(bytes.constData() + sizeof kMark, kHeader - qsizetype(sizeof kMark));
    const uint32_t version = head.take<uint32_t>();
    head.take<uint32_t>();
    const uint64_t length = head.take<uint64_t>(), digest = head.take<uint64_t>();
    if (version != kVersion || length != uint64_t(bytes.size() - kHeader)) return nullptr;
    const char* body = bytes.constData() + kHeader;
    if (digestOf(body, size_t(length)) != digest) return nullptr;

    auto cube = std::make_shared<CubeData>();
    Cursor c(body, qsizetype(length));
    const int64_t structureLength = c.take<int64_t>();
    if (!c.ok() || structureLength < 0 || structureLength > int64_t(length)) return nullptr;
    const char* structure = c.at();
    c.skip(qsizetype(structureLength));
    if (!c.ok() || !readStructure(QByteArray::fromRawData(structure, qsizetype(structureLength)), *cube)) return nullptr;

    std::vector<int32_t> parents, depths;
    for (size_t hi = 0; hi < cube->hierarchies.size(); ++hi) {
        HierarchyData& h = cube->hierarchies[hi];
        const auto& levels = cube->hierarchyDef(static_cast<int>(hi)).levels;
        const int32_t n = c.take<int32_t>();
        if (!c.ok() || !c.array(parents, n) || !c.array(depths, n)) return nullptr;
        h.members.resize(size_t(n));
        // Each member's children counted first: every list is made once at its size.
        std::vector<int32_t> childCount(size_t(n) + 1, 0);
        for (int32_t m = 0; m < n; ++m) {
            if (parents[size_t(m)] < -1 || parents[size_t(m)] >= m) return nullptr;
            ++childCount[size_t(parents[size_t(m)] + 1)];
        }
        h.roots.reserve(size_t(childCount[0]));
        for (int32_t m = 0; m < n; ++m)
            if (childCount[size_t(m) + 1]) h.members[size_t(m)].children.reserve(size_t(childCount[size_t(m) + 1]));
        for (int32_t m = 0; m < n; ++m) {
            MemberData& md = h.members[size_t(m)];
            md.parent = parents[size_t(m)];
            md.depth = depths[size_t(m)];
            if (md.parent < -1 || md.parent >= m || md.depth < 0 || md.depth >= static_cast<int>(levels.size())) return nullptr;
            md.key = c.text();
            md.name = c.text();
            const int32_t properties = c.take<int32_t>();
            if (!c.ok() || properties != static_cast<int32_t>(levels[size_t(md.depth)].properties.size())) return nullptr;
            if (properties > 0) md.properties.reserve(properties);
            for (int32_t p = 0; p < properties; ++p) md.properties << c.text();
            if (!c.ok()) return nullptr;
            if (md.parent < 0)
                h.roots.push_back(m);
            else
                h.members[size_t(md.parent)].children.push_back(m);
        }
    }
    if (!c.atEnd()) return nullptr;
    cube->factMembers.assign(cube->hierarchies.size(), {});
    cube->factValues.assign(cube->def.measures.size(), {});
    cube->factPresent.assign(cube->def.measures.size(), {});
    cube->prepare();
    return cube;
}

}  // namespace vt::olap
