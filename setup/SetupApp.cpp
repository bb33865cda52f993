// Placeholder until the setup program lands.
int main()
{
    return 0;
}
