// Stand-in: the header's place only.
