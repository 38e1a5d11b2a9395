# What the self-joining program may weigh, in bytes: it travels inside every
# self-joining set, by mail too. Its build warns above it, a test fails and
# bench/stub_size.py measures against it.
set(KMR_STUB_CEILING 131072)
