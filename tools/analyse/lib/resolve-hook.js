// A module resolution hook (see register.js): a bare package name that cannot be
// found from where it is imported is looked for from this folder.
export async function resolve(specifier, context, nextResolve) {
    try {
        return await nextResolve(specifier, context)
    } catch (error) {
        if (error?.code !== 'ERR_MODULE_NOT_FOUND' || /^[./]|^[a-z]+:/i.test(specifier)) throw error
        return nextResolve(specifier, { ...context, parentURL: import.meta.url })
    }
}
