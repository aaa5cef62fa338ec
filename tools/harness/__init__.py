"""What the show's tests, its benchmarks and the tools that run it share,
in one package that imports nothing of tests/:

- timing: the one time factor (E2E_TIME_FACTOR), and the timeouts it
  scales (PATIENCE, ENDING);
- oracle: the show's screens as the picture files say they should look (the
  samples, decoded by Pillow, or any file read the loaders' way), sharp
  scaled into a display's pixels, and what the show prints;
- terminal_oracle: the same for terminals: half blocks in cells, and the
  pictures of pixels that kitty images and sixels bring;
- damaged_pictures: the table of damaged files and files of another kind
  under the pictures' names;
- show_process: the program started in a folder of pictures, its status
  and its output, and what its display shows polled for;
- x11, wayland, tmux, pseudo_terminal: each display's driver, with the test
  case class that shares one display between a class's tests;
- console_vm: the Linux console of a QEMU machine, booted with Debian's
  kernel (tools/debian_kernel.py) and an initramfs of the show's own, its
  display read back through QEMU's monitor.

The servers underneath (Xvfb, a headless sway, programs as a user id of
their own, browsers, ending processes, Debian's kernel unpacked) are the modules beside this package
in tools/, which know nothing of the show.
"""
