/*
 * Lets headers name the layer's classes in pointers and signatures without including one another,
 * which breaks include cycles. The shared_ptr aliases work on incomplete classes, but code that
 * creates an object or calls its members needs the header defining the class.
 */
#pragma once
// Forward declarations and the shared-pointer names every header of the layer uses.

#include "sheet/events.h"

#include <memory>

namespace vt::sheet {

class Application;
class Workbooks;
class Workbook;
class Sheets;
class Sheet;
class Worksheet;
class ChartSheet;
class Range;
class Interior;
class Font;
class Comment;
class Shape;
class Shapes;
class CommandBars;
class CommandBar;
class CommandBarControls;
class CommandBarControl;
class AddIns;
class AddIn;
class Dialog;

using ApplicationRef = std::shared_ptr<Application>;
using WorksheetRef = std::shared_ptr<Worksheet>;
using ChartSheetRef = std::shared_ptr<ChartSheet>;
using CommentRef = std::shared_ptr<Comment>;
using ShapeRef = std::shared_ptr<Shape>;
using CommandBarRef = std::shared_ptr<CommandBar>;
using AddInRef = std::shared_ptr<AddIn>;

}  // namespace vt::sheet
