#include "pictures.h"
namespace vivozezaz::tools {
void DrawDdrmi(Canvas&) {}
}
