#include "pictures/pictures.h"

#include <cstdio>

#include "platform/dos.h"
#include "vga/vga.h"

int loadpcx(const char *nomfich, uint32_t taille, char *image)
{
    FILE *fichpcx;
    uint8_t palette[768] = {0}; // what a short file does not hold stays black
    int16_t coul;
    uint32_t index;
    uint8_t data;
    uint8_t nb_octets;
    uint16_t indexrle;
    uint32_t lus; // bytes of coded pixels read

    index = 0;
    fichpcx = dos_fopen(nomfich, "rb");
    if (fichpcx == NULL)
        return 0;

    fseek(fichpcx, -768L, SEEK_END);
    fread(palette, 1, 768, fichpcx);
    for (coul = 0; coul < 256; coul++)
        setpal(coul, palette[3 * coul] >> 2, palette[3 * coul + 1] >> 2,
               palette[3 * coul + 2] >> 2);

    // The target is one 64 KiB segment: positions wrap at 65536. The end is
    // tested after each whole run, so the last run may go past `taille`.
    // The end of the file ends the picture too, even inside a run.
    // A run of count 0 writes nothing: a file of them alone would be read
    // to its end, however long. No picture takes more than two bytes a
    // pixel (each pixel a run of one), so codes that took more than that
    // end the picture as well; only zero runs can get that far.
    lus = 0;
    fseek(fichpcx, 128L, SEEK_SET);
    do {
        if (fread(&data, 1, 1, fichpcx) != 1)
            break;
        lus++;
        if ((data & 0xC0) == 0xC0) {
            nb_octets = data & 0x3F;
            if (fread(&data, 1, 1, fichpcx) != 1)
                break;
            lus++;
            for (indexrle = 1; indexrle <= nb_octets; indexrle++) {
                image[static_cast<uint16_t>(index)] = static_cast<char>(data);
                index++;
            }
        } else {
            image[static_cast<uint16_t>(index)] = static_cast<char>(data);
            index++;
        }
    } while (index < taille && lus / 2 <= taille);

    fclose(fichpcx);
    return 1;
}
