// Does nothing: it carries Arvale's resource (version, icon, manifest) for
// the window tests, whose executable the window reads its version from.
int main()
{
    return 0;
}
