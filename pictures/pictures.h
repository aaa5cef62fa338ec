// Loaders that put one picture file on the screen: first all 256 colour
// registers from the file's colour table, then the pixels into `image`.
// Each returns 1 once its file was opened, 0 if it could not be opened.
#ifndef PICTURES_PICTURES_H
#define PICTURES_PICTURES_H

#include <cstdint>

// A 256-colour PCX file: `taille` pixel bytes, run-length coded from
// offset 128, colour table in the last 768 bytes.
int loadpcx(const char *nomfich, uint32_t taille, char *image);

// An uncompressed 8-bit BMP file: colour table at offset 54, then `hauteur`
// rows of `largeur` bytes, bottom row first.
int loadbmp(const char *nomfich, int16_t largeur, int16_t hauteur, char *image);

#endif
