#include "pictures/pictures.h"

#include <cstdio>
#include <cstring>

#include <dos.h>

#include "vga/vga.h"

int loadpcx(const char *nomfich, uint32_t taille, char *image)
{
    FILE *fichpcx;
    char tampon[65536];         // a 320 x 200 picture's file at most, read in one go
    uint8_t palette[768] = {0}; // what a short file does not hold stays black
    int16_t coul;
    uint32_t index;
    int16_t lu;
    uint8_t data;
    uint8_t nb_octets;
    uint16_t indexrle;
    uint32_t nb_vides;
    uint16_t position;

    index = 0;
    nb_vides = 0;
    fichpcx = dos_fopen(nomfich, "rb");
    if (fichpcx == NULL)
        return 0;
    setvbuf(fichpcx, tampon, _IOFBF, sizeof tampon);

    // A file shorter than its colour table: the seek fails and leaves the
    // file at its start, as under DOS, so the table is read from there (the
    // header, then the pixels), and what the file does not hold stays black.
    fseek(fichpcx, -768L, SEEK_END);
    fread(palette, 1, 768, fichpcx);
    for (coul = 0; coul < 256; coul++)
        setpal(coul, palette[3 * coul] >> 2, palette[3 * coul + 1] >> 2, palette[3 * coul + 2] >> 2);

    // The target is one 64 KiB segment: positions wrap at 65536. The end is
    // tested after each whole run, so the last run may go past `taille`.
    // The end of the file ends the picture too, even inside a run. Runs of
    // zero write nothing: more of them than there are pixels to produce end
    // the picture, so that a file of nothing else is not read to its end.
    fseek(fichpcx, 128L, SEEK_SET);
    // One byte per read, taken from the buffer without locking the file:
    // nothing else reads it meanwhile. A run that stays inside the segment
    // is written in one go.
    do {
        lu = getc_unlocked(fichpcx);
        if (lu == EOF)
            break;
        data = static_cast<uint8_t>(lu);
        if ((data & 0xC0) == 0xC0) {
            nb_octets = data & 0x3F;
            if (nb_octets == 0)
                nb_vides++;
            lu = getc_unlocked(fichpcx);
            if (lu == EOF)
                break;
            data = static_cast<uint8_t>(lu);
            position = static_cast<uint16_t>(index);
            if (position + nb_octets <= 65536L) {
                memset(image + position, data, nb_octets);
                index += nb_octets;
            } else {
                for (indexrle = 1; indexrle <= nb_octets; indexrle++) {
                    image[static_cast<uint16_t>(index)] = static_cast<char>(data);
                    index++;
                }
            }
        } else {
            image[static_cast<uint16_t>(index)] = static_cast<char>(data);
            index++;
        }
    } while (index < taille && nb_vides <= taille);

    fclose(fichpcx);
    return 1;
}
