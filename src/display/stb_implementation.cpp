// The one translation unit that compiles the stb_truetype and stb_image implementations. Only PNG
// decoding is needed: the backdrops are PNG files.

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
