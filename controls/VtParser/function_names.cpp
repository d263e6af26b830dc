/*
 * Supplies the fixed table of names that the parser consults to tell a function from any other
 * text before a parenthesis or comma. The table is built once and handed out by reference, and
 * callers search it by exact comparison.
 */
#include "controls/VtParser/function_names.h"

namespace vt::parser {

// Entries have to be upper case: the parser upper-cases the formula's text and then compares
// case-sensitively, so "sum" finds "SUM" but a lower-case entry would never match. Punctuation
// counts too: ERROR.TYPE is found, ERRORTYPE is not.
const QStringList& worksheetFunctionNames() {
    // Built on the first call and kept until the program ends, which keeps the returned reference
    // valid. kFunctionNameCount in the header is a separate constant, so adding or removing a name
    // means changing it as well.
    static const QStringList names = {
        // 0 to 49
        "ABS", "ACOS", "ACOSH", "ADDRESS", "AND", "AREAS", "ASIN", "ASINH", "ATAN", "ATAN2",
        "ATANH", "AVEDEV", "AVERAGE", "AVERAGEA", "BETADIST", "BETAINV", "BINOMDIST", "CALL", "CEILING", "CELL",
        "CHAR", "CHIDIST", "CHIINV", "CHITEST", "CHOOSE", "CLEAN", "CODE", "COLUMN", "COLUMNS", "COMBIN",
        "CONCATENATE", "CONFIDENCE", "CORREL", "COS", "COSH", "COUNT", "COUNTA", "COUNTBLANK", "COUNTIF", "COVAR",
        "CRITBINOM", "DATE", "DATEVALUE", "DAVERAGE", "DAY", "DAYS360", "DB", "DCOUNT", "DCOUNTA", "DDB",
        // 50 to 99
        "DEGREES", "DEVSQ", "DGET", "DMAX", "DMIN", "DOLLAR", "DPRODUCT", "DSTDEV", "DSTDEVP", "DSUM",
        "DVAR", "DVARP", "ERROR.TYPE", "EVEN", "EXACT", "EXP", "EXPONDIST", "FACT", "FALSE", "FDIST",
        "FIND", "FINW", "FISHER", "FISHERINV", "FIXED", "FLOOR", "FORECAST", "FREQUENCY", "FTEST", "FV",
        "GAMMADIST", "GAMMAINV", "GAMMALN", "GEOMEAN", "GETPIVOTDATA", "GROWTH", "HARMEAN", "HLOOKUP", "HOUR", "HYPERLINK",
        "HYPGEOMDIST", "IF", "INDEX", "INDIRECT", "INFO", "INT", "INTERCEPT", "IPMT", "IRR", "ISBLANK",
        // 100 to 149
        "ISERR", "ISERROR", "ISLOGICAL", "ISNA", "ISNONTEXT", "ISNUMBER", "ISPMT", "ISREF", "ISTEXT", "KURT",
        "LARGE", "LEFT", "LEN", "LINEST", "LN", "LOG", "LOG10", "LOGEST", "LOGINV", "LOGNORMDIST",
        "LOOKUP", "LOWER", "MATCH", "MAX", "MAXA", "MDETERM", "MEDIAN", "MID", "MIN", "MINA",
        "MINUTE", "MINVERSE", "MIRR", "MMULT", "MOD", "MODE", "MONTH", "N", "NA", "NEGBINOMDIST",
        "NORMDIST", "NORINV", "NORMSDIST", "NORMSDIST", "NOT", "NOW", "NPER", "NPV", "ODD", "OFFSET",
        // 150 to 199
        "OR", "PEARSON", "PERCENTILE", "PERCENTRANK", "PERMUT", "PI", "PMT", "POISSON", "POWER", "PPMT",
        "PROB", "PRODUCT", "PROPER", "PV", "QUARTILE", "RADIANS", "RAND", "RANK", "RATE", "REGISTER.ID",
        "REPLACE", "REPT", "RIGHT", "ROMAN", "ROUND", "ROUNDDOWN", "ROUNDUP", "ROW", "ROWS", "RSQ",
        "SEARCH", "SECOND", "SIGN", "SIN", "SINH", "SKEW", "SLN", "SLOPE", "SMALL", "SQRT",
        "STANDARDIZE", "STDEV", "STDEVA", "STDEVP", "STDEVPA", "STEYX", "SUBSTITUTE", "SUBTOTAL", "SUM", "SUMIF",
        // 200 to 234
        "SUMPRODUCT", "SUMSQ", "SUMX2MY2", "SUMX2PY2", "SUMXMY2", "SYD", "T", "TAN", "TANH", "TDIST",
        "TEXT", "TIME", "TIMEVALUE", "TINV", "TODAY", "TRANSPOSE", "TREND", "TRIM", "TRIMMEAN", "TRUE",
        "TRUNC", "TTEST", "TYPE", "UPPER", "VALUE", "VAR", "VARA", "VARP", "VARPA", "VDB",
        "VLOOKUP", "WEEKDAY", "WEIBULL", "YEAR", "ZTEST",
    };
    // A caller that assigns this to its own QStringList shares the data until one side is
    // modified, so such a copy is cheap.
    return names;
}

}  // namespace vt::parser
