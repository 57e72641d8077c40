// The precompiled headers' own target needs a source to exist; the headers are what it makes.
