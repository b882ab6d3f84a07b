/* Stand-in: the header FindOpenSSL looks for; its place only. */
